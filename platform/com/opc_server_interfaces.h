/*
 * A client starts here: it adds groups, finds them again by name or by enumeration, and removes
 * them. Calls that hand out a group take a riid and return that interface in ppUnk, through which
 * the item and I/O interfaces are reached by QueryInterface.
 */
#pragma once
// The interfaces of the OPC Data Access server object: group management (IOPCServer) and public
// groups (IOPCServerPublicGroups).

#include "platform/com/opc_types.h"
#include "platform/com/unknown.h"

namespace platform {

inline constexpr IID IID_IOPCServer{
    0x39C13A4D, 0x011E, 0x11D0, {0x96, 0x75, 0x00, 0x20, 0xAF, 0xD8, 0xAD, 0xB3}};
inline constexpr IID IID_IOPCServerPublicGroups{
    0x39C13A4E, 0x011E, 0x11D0, {0x96, 0x75, 0x00, 0x20, 0xAF, 0xD8, 0xAD, 0xB3}};

struct IOPCServer : IUnknown {
    static constexpr const IID& iid = IID_IOPCServer;

    // hClientGroup is the client's own label, sent back in callbacks; phServerGroup receives the
    // handle that RemoveGroup needs.
    virtual HRESULT AddGroup(LPCWSTR szName, BOOL bActive, DWORD dwRequestedUpdateRate,
                             OPCHANDLE hClientGroup, LONG* pTimeBias, FLOAT* pPercentDeadband, DWORD dwLCID,
                             OPCHANDLE* phServerGroup, DWORD* pRevisedUpdateRate, REFIID riid,
                             LPUNKNOWN* ppUnk) = 0;
    virtual HRESULT GetErrorString(HRESULT dwError, LCID dwLocale, LPWSTR* ppString) = 0;
    virtual HRESULT GetGroupByName(LPCWSTR szName, REFIID riid, LPUNKNOWN* ppUnk) = 0;
    virtual HRESULT GetStatus(OPCSERVERSTATUS** ppServerStatus) = 0;
    // Removing a group does not replace releasing the interface pointers the client still holds on
    // it.
    virtual HRESULT RemoveGroup(OPCHANDLE hServerGroup, BOOL bForce) = 0;
    // The riid chooses what is listed: IEnumUnknown for the groups, IEnumString for their names.
    virtual HRESULT CreateGroupEnumerator(OPCENUMSCOPE dwScope, REFIID riid, LPUNKNOWN* ppUnk) = 0;

  protected:
    ~IOPCServer() = default;
};

struct IOPCServerPublicGroups : IUnknown {
    static constexpr const IID& iid = IID_IOPCServerPublicGroups;

    virtual HRESULT GetPublicGroupByName(LPCWSTR szName, REFIID riid, LPUNKNOWN* ppUnk) = 0;
    virtual HRESULT RemovePublicGroup(OPCHANDLE hServerGroup, BOOL bForce) = 0;

  protected:
    ~IOPCServerPublicGroups() = default;
};

}  // namespace platform
