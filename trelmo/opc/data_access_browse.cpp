// sOPCDataAccess: browsing the address space (IOPCBrowseServerAddressSpace) and item properties
// (IOPCItemProperties).

#include "platform/com/bstr.h"
#include "platform/com/guarded_call.h"
#include "platform/com/task_allocator.h"
#include "platform/com/utf16.h"
#include "trelmo/opc/data_access.h"
#include "trelmo/opc/string_enumerator.h"

namespace trelmo {

using namespace platform;

namespace {

// Clients pass UTF-16 strings, while the browser object and the node tree are searched with UTF-8,
// so incoming names pass through here.
std::string Text(LPCWSTR text) {
    return Utf16ToUtf8(WideView(text));
}

}  // namespace

HRESULT sOPCDataAccess::QueryOrganization(OPCNAMESPACETYPE* pNameSpaceType) {
    if (pNameSpaceType == nullptr)
        return E_INVALIDARG;
    *pNameSpaceType = OPC_NS_HIERARCHIAL;
    return S_OK;
}

// The position is kept by FOPCBrowse, the same object that BrowseOPCItemIDs and GetItemID ask, so
// the order of a client's calls matters. A refused move up or down gives E_FAIL, a refused jump to
// a named place E_INVALIDARG.
HRESULT sOPCDataAccess::ChangeBrowsePosition(OPCBROWSEDIRECTION dwBrowseDirection, LPCWSTR szString) {
    try {
        switch (dwBrowseDirection) {
            case OPC_BROWSE_UP:
                return FOPCBrowse.BrowseUp() ? S_OK : E_FAIL;
            case OPC_BROWSE_DOWN:
                return FOPCBrowse.BrowseDown(Text(szString)) ? S_OK : E_FAIL;
            case OPC_BROWSE_TO:
                return FOPCBrowse.BrowseTo(Text(szString)) ? S_OK : E_INVALIDARG;
            default:
                return S_OK;
        }
    } catch (...) {
        // A C++ exception must not cross the COM boundary, so it becomes a failure code.
        return E_UNEXPECTED;
    }
}

// Of the client's filters the browse type alone is used; the name, data type and access rights
// filters are left unnamed. Detach hands the enumerator's reference to the client, who must
// release it.
HRESULT sOPCDataAccess::BrowseOPCItemIDs(OPCBROWSETYPE dwBrowseFilterType, LPCWSTR, VARTYPE, DWORD,
                                         LPENUMSTRING* ppIEnumString) {
    if (ppIEnumString == nullptr)
        return E_INVALIDARG;
    *ppIEnumString = nullptr;
    return GuardedCall([&]() -> HRESULT {
        std::vector<std::u16string> names;
        for (const std::string& name : FOPCBrowse.BrowseOPCItems(dwBrowseFilterType))
            names.push_back(Utf8ToUtf16(name));
        *ppIEnumString = MakeStringEnumerator(std::move(names)).Detach();
        return S_OK;
    });
}

HRESULT sOPCDataAccess::GetItemID(LPWSTR szItemDataID, LPWSTR* szItemID) {
    if (szItemID == nullptr)
        return E_INVALIDARG;
    *szItemID = CoTaskStrDupUtf8(FOPCBrowse.GetItemID(Text(szItemDataID)));
    return *szItemID == nullptr ? E_OUTOFMEMORY : S_OK;
}

// An unknown item gives E_UNEXPECTED, a node that has no path list gives S_FALSE with a null
// enumerator, and a node with a list gives S_OK, even if that list is empty.
HRESULT sOPCDataAccess::BrowseAccessPaths(LPCWSTR szItemID, LPENUMSTRING* ppIEnumString) {
    if (ppIEnumString == nullptr)
        return E_INVALIDARG;
    *ppIEnumString = nullptr;
    return GuardedCall([&]() -> HRESULT {
        const sOPCNode* node = context_.root.GetOPCNode(Text(szItemID), -1);
        if (node == nullptr)
            return E_UNEXPECTED;
        if (!node->slAddressPathList)
            return S_FALSE;
        std::vector<std::u16string> paths;
        for (const std::string& path : *node->slAddressPathList)
            paths.push_back(Utf8ToUtf16(path));
        *ppIEnumString = MakeStringEnumerator(std::move(paths)).Detach();
        return S_OK;
    });
}

// The three arrays run in parallel: entry i of each describes the same property. They are built in
// local pointers and handed over at the end, so a failure past the argument check leaves the
// client a count of 0 and null pointers. An item without properties gives the same, but with S_OK.
HRESULT sOPCDataAccess::QueryAvailableProperties(LPWSTR szItemID, DWORD* pdwCount, DWORD** ppPropertyIDs,
                                                 LPWSTR** ppDescriptions, VARTYPE** ppvtDataTypes) {
    if (pdwCount == nullptr || ppPropertyIDs == nullptr || ppDescriptions == nullptr ||
        ppvtDataTypes == nullptr)
        return E_INVALIDARG;
    *pdwCount = 0;
    *ppPropertyIDs = nullptr;
    *ppDescriptions = nullptr;
    *ppvtDataTypes = nullptr;
    const std::string id = Text(szItemID);
    if (context_.root.GetOPCNode(id, -1) == nullptr)
        return OPC_E_UNKNOWNITEMID;
    const std::vector<const sOPCNode*> properties = FOPCBrowse.Properties(id);
    const auto count = static_cast<DWORD>(properties.size());
    if (count == 0)
        return S_OK;
    DWORD* ids = CoTaskMemAllocArray<DWORD>(count);
    LPWSTR* descriptions = CoTaskMemAllocArray<LPWSTR>(count);
    VARTYPE* types = CoTaskMemAllocArray<VARTYPE>(count);
    bool ok = ids != nullptr && descriptions != nullptr && types != nullptr;
    // The loop stops at the first description that can't be copied. With 3 properties and a
    // failure at i = 1, descriptions[0] holds a string, [1] is null and [2] has not been reached.
    for (DWORD i = 0; ok && i < count; ++i) {
        ids[i] = properties[i]->dwPropertyID;
        types[i] = properties[i]->vtPropertyDataType;
        descriptions[i] = CoTaskStrDupUtf8(properties[i]->stDescription);
        ok = descriptions[i] != nullptr;
    }
    if (!ok) {
        // The walk covers the full count, including entries the loop did not reach, so it depends
        // on CoTaskMemAllocArray handing out zeroed memory. The strings go before the array that
        // holds their pointers.
        for (DWORD i = 0; descriptions != nullptr && i < count; ++i)
            CoTaskMemFree(descriptions[i]);
        CoTaskMemFree(ids);
        CoTaskMemFree(descriptions);
        CoTaskMemFree(types);
        return E_OUTOFMEMORY;
    }
    *pdwCount = count;
    *ppPropertyIDs = ids;
    *ppDescriptions = descriptions;
    *ppvtDataTypes = types;
    return S_OK;
}

// A count of 0 may come with a null ID list. On success the client owns the result: it clears each
// VARIANT, then frees both arrays.
HRESULT sOPCDataAccess::GetItemProperties(LPWSTR szItemID, DWORD dwCount, DWORD* pdwPropertyIDs,
                                          VARIANT** ppvData, HRESULT** ppErrors) {
    if (ppvData == nullptr || ppErrors == nullptr || (dwCount > 0 && pdwPropertyIDs == nullptr))
        return E_INVALIDARG;
    *ppvData = nullptr;
    *ppErrors = nullptr;
    const std::string id = Text(szItemID);
    if (context_.root.GetOPCNode(id, -1) == nullptr)
        return OPC_E_UNKNOWNITEMID;
    VARIANT* values = CoTaskMemAllocArray<VARIANT>(dwCount);
    HRESULT* errors = CoTaskMemAllocArray<HRESULT>(dwCount);
    bool ok = values != nullptr && errors != nullptr;
    for (DWORD i = 0; ok && i < dwCount; ++i)
        ok = SUCCEEDED(FOPCBrowse.GetPropertyData(id, pdwPropertyIDs[i]).CopyTo(&values[i]));
    if (!ok) {
        // VariantClear releases what a value owns, such as a BSTR, before its memory goes. Entries
        // not yet filled must read as VT_EMPTY, which is 0, for this to work.
        for (DWORD i = 0; values != nullptr && i < dwCount; ++i)
            VariantClear(&values[i]);
        CoTaskMemFree(values);
        CoTaskMemFree(errors);
        return E_OUTOFMEMORY;
    }
    *ppvData = values;
    *ppErrors = errors;
    return S_OK;
}

HRESULT sOPCDataAccess::LookupItemIDs(LPWSTR szItemID, DWORD dwCount, DWORD*, LPWSTR** ppszNewItemIDs,
                                      HRESULT** ppErrors) {
    if (ppszNewItemIDs == nullptr || ppErrors == nullptr)
        return E_INVALIDARG;
    *ppszNewItemIDs = nullptr;
    *ppErrors = nullptr;
    if (context_.root.GetOPCNode(Text(szItemID), -1) == nullptr)
        return OPC_E_UNKNOWNITEMID;
    if (dwCount == 0)
        return E_INVALIDARG;
    LPWSTR* ids = CoTaskMemAllocArray<LPWSTR>(dwCount);
    HRESULT* errors = CoTaskMemAllocArray<HRESULT>(dwCount);
    // Either allocation may have failed alone; CoTaskMemFree accepts null, so both pointers go
    // without a test.
    if (ids == nullptr || errors == nullptr) {
        CoTaskMemFree(ids);
        CoTaskMemFree(errors);
        return E_OUTOFMEMORY;
    }
    *ppszNewItemIDs = ids;
    *ppErrors = errors;
    return S_OK;
}

}  // namespace trelmo
