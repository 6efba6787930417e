/*
 * Through these interfaces a client finds items and asks about them. Browsing depends on a current
 * position kept by the server object: ChangeBrowsePosition moves it, BrowseOPCItemIDs lists names
 * from it, and GetItemID turns such a name into a full item ID. That ID is what IOPCItemProperties
 * takes, so browsing normally comes first.
 */
#pragma once
// The browsing interfaces of the OPC Data Access server object: the address space
// (IOPCBrowseServerAddressSpace) and item properties (IOPCItemProperties).

#include "platform/com/enumerators.h"
#include "platform/com/opc_types.h"
#include "platform/com/unknown.h"

namespace platform {

inline constexpr IID IID_IOPCBrowseServerAddressSpace{
    0x39C13A4F, 0x011E, 0x11D0, {0x96, 0x75, 0x00, 0x20, 0xAF, 0xD8, 0xAD, 0xB3}};
inline constexpr IID IID_IOPCItemProperties{
    0x39C13A72, 0x011E, 0x11D0, {0x96, 0x75, 0x00, 0x20, 0xAF, 0xD8, 0xAD, 0xB3}};

struct IOPCBrowseServerAddressSpace : IUnknown {
    static constexpr const IID& iid = IID_IOPCBrowseServerAddressSpace;

    virtual HRESULT QueryOrganization(OPCNAMESPACETYPE* pNameSpaceType) = 0;
    virtual HRESULT ChangeBrowsePosition(OPCBROWSEDIRECTION dwBrowseDirection, LPCWSTR szString) = 0;
    virtual HRESULT BrowseOPCItemIDs(OPCBROWSETYPE dwBrowseFilterType, LPCWSTR szFilterCriteria,
                                     VARTYPE vtDataTypeFilter, DWORD dwAccessRightsFilter,
                                     LPENUMSTRING* ppIEnumString) = 0;
    // The answer depends on the browse position, so call it before moving on from the branch that
    // listed the name. The caller frees the returned string.
    virtual HRESULT GetItemID(LPWSTR szItemDataID, LPWSTR* szItemID) = 0;
    virtual HRESULT BrowseAccessPaths(LPCWSTR szItemID, LPENUMSTRING* ppIEnumString) = 0;

  protected:
    ~IOPCBrowseServerAddressSpace() = default;
};

struct IOPCItemProperties : IUnknown {
    static constexpr const IID& iid = IID_IOPCItemProperties;

    // The three arrays run in parallel, each with *pdwCount entries, and become the caller's to
    // free.
    virtual HRESULT QueryAvailableProperties(LPWSTR szItemID, DWORD* pdwCount, DWORD** ppPropertyIDs,
                                             LPWSTR** ppDescriptions, VARTYPE** ppvtDataTypes) = 0;
    // Each property has its own result in ppErrors, to be checked before the matching value is
    // used.
    virtual HRESULT GetItemProperties(LPWSTR szItemID, DWORD dwCount, DWORD* pdwPropertyIDs,
                                      VARIANT** ppvData, HRESULT** ppErrors) = 0;
    virtual HRESULT LookupItemIDs(LPWSTR szItemID, DWORD dwCount, DWORD* pdwPropertyIDs,
                                  LPWSTR** ppszNewItemIDs, HRESULT** ppErrors) = 0;

  protected:
    ~IOPCItemProperties() = default;
};

}  // namespace platform
