/*
 * A client works on a group's items in batches and reads or changes the group's own settings.
 * AddItems comes first: it returns a server handle for each accepted item, and the other item
 * calls name items by those handles. The client's own handles go the other way and come back in
 * callbacks to identify items. Batch calls report one result per item as well as one for the whole
 * call.
 */
#pragma once
// The interfaces of an OPC group for its items and its state: IOPCItemMgt, IOPCGroupStateMgt,
// IOPCPublicGroupStateMgt, and IEnumOPCItemAttributes over the group's items.

#include "platform/com/opc_types.h"
#include "platform/com/unknown.h"

namespace platform {

inline constexpr IID IID_IOPCGroupStateMgt{
    0x39C13A50, 0x011E, 0x11D0, {0x96, 0x75, 0x00, 0x20, 0xAF, 0xD8, 0xAD, 0xB3}};
inline constexpr IID IID_IOPCPublicGroupStateMgt{
    0x39C13A51, 0x011E, 0x11D0, {0x96, 0x75, 0x00, 0x20, 0xAF, 0xD8, 0xAD, 0xB3}};
inline constexpr IID IID_IOPCItemMgt{
    0x39C13A54, 0x011E, 0x11D0, {0x96, 0x75, 0x00, 0x20, 0xAF, 0xD8, 0xAD, 0xB3}};
inline constexpr IID IID_IEnumOPCItemAttributes{
    0x39C13A55, 0x011E, 0x11D0, {0x96, 0x75, 0x00, 0x20, 0xAF, 0xD8, 0xAD, 0xB3}};

struct IOPCItemMgt : IUnknown {
    static constexpr const IID& iid = IID_IOPCItemMgt;

    // Both result arrays have dwCount entries in the order of pItemArray and are the caller's to
    // free. S_FALSE passes SUCCEEDED, so a caller must look at ppErrors to learn which items
    // failed.
    virtual HRESULT AddItems(DWORD dwCount, OPCITEMDEF* pItemArray, OPCITEMRESULT** ppAddResults,
                             HRESULT** ppErrors) = 0;
    // Answers as AddItems would, without adding anything to the group.
    virtual HRESULT ValidateItems(DWORD dwCount, OPCITEMDEF* pItemArray, BOOL bBlobUpdate,
                                  OPCITEMRESULT** ppValidationResults, HRESULT** ppErrors) = 0;
    virtual HRESULT RemoveItems(DWORD dwCount, OPCHANDLE* phServer, HRESULT** ppErrors) = 0;
    virtual HRESULT SetActiveState(DWORD dwCount, OPCHANDLE* phServer, BOOL bActive, HRESULT** ppErrors) = 0;
    // Parallel arrays: phClient[i] becomes the client handle of the item phServer[i].
    virtual HRESULT SetClientHandles(DWORD dwCount, OPCHANDLE* phServer, OPCHANDLE* phClient,
                                     HRESULT** ppErrors) = 0;
    virtual HRESULT SetDatatypes(DWORD dwCount, OPCHANDLE* phServer, VARTYPE* pRequestedDatatypes,
                                 HRESULT** ppErrors) = 0;
    // The pointer in ppUnk is of the interface named by riid and must be cast to that type before
    // use.
    virtual HRESULT CreateEnumerator(REFIID riid, LPUNKNOWN* ppUnk) = 0;

  protected:
    ~IOPCItemMgt() = default;
};

struct IOPCGroupStateMgt : IUnknown {
    static constexpr const IID& iid = IID_IOPCGroupStateMgt;

    virtual HRESULT GetState(DWORD* pUpdateRate, BOOL* pActive, LPWSTR* ppName, LONG* pTimeBias,
                             FLOAT* pPercentDeadband, DWORD* pLCID, OPCHANDLE* phClientGroup,
                             OPCHANDLE* phServerGroup) = 0;
    // Settings come as pointers, so one call can carry just some of them. pRevisedUpdateRate is an
    // output: the rate the server grants, which may differ from the one requested.
    virtual HRESULT SetState(DWORD* pRequestedUpdateRate, DWORD* pRevisedUpdateRate, BOOL* pActive,
                             LONG* pTimeBias, FLOAT* pPercentDeadband, DWORD* pLCID,
                             OPCHANDLE* phClientGroup) = 0;
    virtual HRESULT SetName(LPCWSTR szName) = 0;
    virtual HRESULT CloneGroup(LPCWSTR szName, REFIID riid, LPUNKNOWN* ppUnk) = 0;

  protected:
    ~IOPCGroupStateMgt() = default;
};

struct IOPCPublicGroupStateMgt : IUnknown {
    static constexpr const IID& iid = IID_IOPCPublicGroupStateMgt;

    // Shares its name with IOPCGroupStateMgt::GetState but not its parameters, so a class
    // implementing both interfaces must override each.
    virtual HRESULT GetState(BOOL* pPublic) = 0;
    virtual HRESULT MoveToPublic() = 0;

  protected:
    ~IOPCPublicGroupStateMgt() = default;
};

// Next hands out an array of celt records allocated with the task allocator.
struct IEnumOPCItemAttributes : IUnknown {
    static constexpr const IID& iid = IID_IEnumOPCItemAttributes;

    // ppItemArray receives one pointer to a whole array, while IEnumString::Next fills slots the
    // caller provides. ListEnumerator::Next writes rgelt[i] for each element and so does not fit
    // this interface.
    virtual HRESULT Next(ULONG celt, OPCITEMATTRIBUTES** ppItemArray, ULONG* pceltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumOPCItemAttributes** ppEnumItemAttributes) = 0;

  protected:
    ~IEnumOPCItemAttributes() = default;
};

}  // namespace platform
