#pragma once
// IClassFactory and a factory that makes objects with a creation function.

#include <functional>
#include <utility>

#include "platform/com/com_ptr.h"
#include "platform/com/ref_count.h"
#include "platform/com/unknown.h"

namespace platform {

inline constexpr IID IID_IClassFactory{
    0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IClassFactory : IUnknown {
    static constexpr const IID& iid = IID_IClassFactory;

    virtual HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
    // Keeps the server running while locked (the module lock), even with no object alive.
    virtual HRESULT LockServer(BOOL fLock) = 0;

  protected:
    ~IClassFactory() = default;
};

// Aggregation is not supported (CLASS_E_NOAGGREGATION). The factory itself holds no module lock,
// so a registered factory does not keep the server running.
class ClassFactory final : public IClassFactory {
  public:
    // Makes one object and hands out its interface riid, as CreateComObject does. An exception
    // it throws becomes E_OUTOFMEMORY (std::bad_alloc) or E_UNEXPECTED.
    using Creator = std::function<HRESULT(REFIID riid, void** ppvObject)>;

    explicit ClassFactory(Creator create) : create_(std::move(create)) {}
    ClassFactory(const ClassFactory&) = delete;
    ClassFactory& operator=(const ClassFactory&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG AddRef() override { return refs_.Add(); }
    ULONG Release() override;

    HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override;
    HRESULT LockServer(BOOL fLock) override;

  private:
    ~ClassFactory() = default;

    RefCount refs_;
    const Creator create_;
};

ComPtr<IClassFactory> MakeClassFactory(ClassFactory::Creator create);

}  // namespace platform
