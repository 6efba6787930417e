/*
 * Moves item values between client and server in two ways. IOPCSyncIO returns values and errors
 * from the call itself; IOPCAsyncIO2 only starts the work, and the outcome arrives later at the
 * client's IOPCDataCallback, which must have been advised on the group's connection point
 * beforehand. The client picks a transaction ID to match a callback with its request, while the
 * server returns a separate cancel ID for Cancel2.
 */
#pragma once
// Reading and writing a group's items: synchronously (IOPCSyncIO), asynchronously
// (IOPCAsyncIO2), and the client's callback sink for completions and data changes
// (IOPCDataCallback).

#include "platform/com/opc_types.h"
#include "platform/com/unknown.h"

namespace platform {

inline constexpr IID IID_IOPCSyncIO{
    0x39C13A52, 0x011E, 0x11D0, {0x96, 0x75, 0x00, 0x20, 0xAF, 0xD8, 0xAD, 0xB3}};
inline constexpr IID IID_IOPCDataCallback{
    0x39C13A70, 0x011E, 0x11D0, {0x96, 0x75, 0x00, 0x20, 0xAF, 0xD8, 0xAD, 0xB3}};
inline constexpr IID IID_IOPCAsyncIO2{
    0x39C13A71, 0x011E, 0x11D0, {0x96, 0x75, 0x00, 0x20, 0xAF, 0xD8, 0xAD, 0xB3}};

struct IOPCSyncIO : IUnknown {
    static constexpr const IID& iid = IID_IOPCSyncIO;

    // The caller frees both arrays, after clearing the VARIANT inside each item state, which may
    // own memory of its own.
    virtual HRESULT Read(OPCDATASOURCE dwSource, DWORD dwCount, OPCHANDLE* phServer,
                         OPCITEMSTATE** ppItemValues, HRESULT** ppErrors) = 0;
    virtual HRESULT Write(DWORD dwCount, OPCHANDLE* phServer, VARIANT* pItemValues, HRESULT** ppErrors) = 0;

  protected:
    ~IOPCSyncIO() = default;
};

struct IOPCAsyncIO2 : IUnknown {
    static constexpr const IID& iid = IID_IOPCAsyncIO2;

    // ppErrors tells only which items were accepted; values and read errors follow in
    // OnReadComplete.
    virtual HRESULT Read(DWORD dwCount, OPCHANDLE* phServer, DWORD dwTransactionID, DWORD* pdwCancelID,
                         HRESULT** ppErrors) = 0;
    virtual HRESULT Write(DWORD dwCount, OPCHANDLE* phServer, VARIANT* pItemValues, DWORD dwTransactionID,
                          DWORD* pdwCancelID, HRESULT** ppErrors) = 0;
    // Takes no item handles: it covers the group's active items and answers through OnDataChange
    // with this transaction ID.
    virtual HRESULT Refresh2(OPCDATASOURCE dwSource, DWORD dwTransactionID, DWORD* pdwCancelID) = 0;
    // Takes the cancel ID, not the transaction ID; OnCancelComplete confirms the cancellation.
    virtual HRESULT Cancel2(DWORD dwCancelID) = 0;
    virtual HRESULT SetEnable(BOOL bEnable) = 0;
    virtual HRESULT GetEnable(BOOL* pbEnable) = 0;

  protected:
    ~IOPCAsyncIO2() = default;
};

// The arrays are the server's; a sink reads them during the call and keeps nothing.
struct IOPCDataCallback : IUnknown {
    static constexpr const IID& iid = IID_IOPCDataCallback;

    // Entry i of each array describes the same item, named by client handle rather than server
    // handle. The two master codes sum up the qualities and errors of the batch, so a sink can
    // skip the per-item check when both are S_OK.
    virtual HRESULT OnDataChange(DWORD dwTransid, OPCHANDLE hGroup, HRESULT hrMasterquality,
                                 HRESULT hrMastererror, DWORD dwCount, OPCHANDLE* phClientItems,
                                 VARIANT* pvValues, WORD* pwQualities, FILETIME* pftTimeStamps,
                                 HRESULT* pErrors) = 0;
    virtual HRESULT OnReadComplete(DWORD dwTransid, OPCHANDLE hGroup, HRESULT hrMasterquality,
                                   HRESULT hrMastererror, DWORD dwCount, OPCHANDLE* phClientItems,
                                   VARIANT* pvValues, WORD* pwQualities, FILETIME* pftTimeStamps,
                                   HRESULT* pErrors) = 0;
    virtual HRESULT OnWriteComplete(DWORD dwTransid, OPCHANDLE hGroup, HRESULT hrMastererr, DWORD dwCount,
                                    OPCHANDLE* pClienthandles, HRESULT* pErrors) = 0;
    virtual HRESULT OnCancelComplete(DWORD dwTransid, OPCHANDLE hGroup) = 0;

  protected:
    ~IOPCDataCallback() = default;
};

}  // namespace platform
