/*
 * Declares two COM interfaces as abstract structs, each naming its IID in a static iid member, so
 * that templates can get the IID from the interface type alone.
 */
#pragma once
// IPersist and IPersistFile: saving an object to a file and loading it back.

#include "platform/com/unknown.h"

namespace platform {

inline constexpr IID IID_IPersist{
    0x0000010C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IPersistFile{
    0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IPersist : IUnknown {
    static constexpr const IID& iid = IID_IPersist;

    virtual HRESULT GetClassID(CLSID* pClassID) = 0;

  protected:
    // Protected and not virtual: objects are let go through Release, not deleted through an
    // interface pointer, and a virtual destructor would add to the method table that COM fixes.
    ~IPersist() = default;
};

struct IPersistFile : IPersist {
    static constexpr const IID& iid = IID_IPersistFile;

    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(LPCOLESTR pszFileName, DWORD dwMode) = 0;
    virtual HRESULT Save(LPCOLESTR pszFileName, BOOL fRemember) = 0;
    virtual HRESULT SaveCompleted(LPCOLESTR pszFileName) = 0;
    virtual HRESULT GetCurFile(LPOLESTR* ppszFileName) = 0;

  protected:
    ~IPersistFile() = default;
};

}  // namespace platform
