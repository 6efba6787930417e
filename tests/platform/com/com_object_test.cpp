/*
 * Tests the base class for COM objects and the smart pointer that holds them: interface lookup,
 * reference counts, creation and the hold on the module. Two small classes serve as subjects, one
 * that counts its destructions and one that adds an interface to the lookup. The tests compare the
 * count after each step with the number of holders and then check that the object ended exactly
 * once, also when the last release comes from another thread.
 */
#include "platform/com/com_object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/com/opc_common_interfaces.h"
#include "platform/com/opc_server_interfaces.h"
#include "platform/com/persist_file.h"
#include "tests/platform/com/test_sink.h"

namespace platform {
namespace {

// Counts its destructions, so a test sees an object end exactly once.
class Probe : public ComObject<IOPCShutdown, IOPCCommon> {
  public:
    // The counter belongs to the test and must outlive the object. It is atomic because the last
    // release may happen on a worker thread.
    explicit Probe(std::atomic<int>& destroyed) : destroyed_(destroyed) {}
    ~Probe() override { ++destroyed_; }

    HRESULT ShutdownRequest(LPCWSTR) override { return S_OK; }
    HRESULT SetLocaleID(LCID) override { return S_OK; }
    HRESULT GetLocaleID(LCID*) override { return E_NOTIMPL; }
    HRESULT QueryAvailableLocaleIDs(DWORD*, LCID**) override { return S_FALSE; }
    HRESULT GetErrorString(HRESULT, LPWSTR*) override { return E_NOTIMPL; }
    HRESULT SetClientName(LPCWSTR) override { return S_OK; }

  private:
    std::atomic<int>& destroyed_;
};

// Answers IPersist, the base of its listed interface, through FindInterface.
class Persistent : public ComObject<IPersistFile> {
  public:
    HRESULT GetClassID(CLSID*) override { return S_FALSE; }
    HRESULT IsDirty() override { return S_FALSE; }
    HRESULT Load(LPCOLESTR, DWORD) override { return S_FALSE; }
    HRESULT Save(LPCOLESTR, BOOL) override { return S_FALSE; }
    HRESULT SaveCompleted(LPCOLESTR) override { return S_FALSE; }
    HRESULT GetCurFile(LPOLESTR*) override { return S_FALSE; }

  protected:
    // IPersist is not in the template's list, so the base lookup alone would refuse it. The result
    // is an untyped pointer that the caller uses as the asked interface, hence the cast to exactly
    // that base before it is returned. Other ids go on to the base class.
    void* FindInterface(REFIID riid) override {
        if (riid == IID_IPersist)
            return static_cast<IPersist*>(this);
        return ComObject::FindInterface(riid);
    }
};

TEST(ComObject, QueryInterfaceByTable) {
    std::atomic<int> destroyed{0};
    ComPtr<Probe> probe = MakeComObject<Probe>(destroyed);
    ComPtr<IOPCShutdown> shutdown = probe.As<IOPCShutdown>();
    ComPtr<IOPCCommon> common = probe.As<IOPCCommon>();
    ASSERT_TRUE(shutdown);
    ASSERT_TRUE(common);
    // Three holders: probe, shutdown and common. All interfaces share one count, so it can be read
    // through any of them.
    EXPECT_EQ(RefsOf(probe->GetUnknown()), 3u);

    // One identity whichever interface is asked.
    EXPECT_EQ(shutdown.As<IUnknown>().Get(), common.As<IUnknown>().Get());
    EXPECT_EQ(shutdown.As<IUnknown>().Get(), probe->GetUnknown());

    // Starts non-null so that the check shows the failed query cleared it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(common->QueryInterface(IID_IOPCServer, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(common.As<IOPCServer>());
    // The object does have this interface; the error comes from the missing place to store the
    // result.
    EXPECT_EQ(common->QueryInterface(IID_IOPCShutdown, nullptr), E_POINTER);
    // Still three, so none of the failed queries left a reference behind.
    EXPECT_EQ(RefsOf(probe->GetUnknown()), 3u);

    shutdown.Reset();
    common.Reset();
    probe.Reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(ComObject, DerivedClassAnswersBaseInterface) {
    ComPtr<Persistent> object = MakeComObject<Persistent>();
    ComPtr<IPersist> persist = object.As<IPersist>();
    ASSERT_TRUE(persist);
    CLSID clsid;
    // S_FALSE is what the class itself returns, so the call reached the right method through the
    // base pointer.
    EXPECT_EQ(persist->GetClassID(&clsid), S_FALSE);
    EXPECT_TRUE(object.As<IPersistFile>());
    EXPECT_FALSE(object.As<IOPCCommon>());
}

TEST(ComObject, PointerCountsItsReferences) {
    std::atomic<int> destroyed{0};
    ComPtr<Probe> a = MakeComObject<Probe>(destroyed);
    EXPECT_EQ(RefsOf(a->GetUnknown()), 1u);
    {
        ComPtr<Probe> copy = a;
        EXPECT_EQ(RefsOf(a->GetUnknown()), 2u);
        ComPtr<Probe> moved = std::move(copy);
        // A move hands the reference over: the source becomes empty and the count stays at two.
        EXPECT_FALSE(copy);
        EXPECT_EQ(RefsOf(a->GetUnknown()), 2u);
        ComPtr<IOPCShutdown> base = moved;  // the same reference count, one more holder
        EXPECT_EQ(RefsOf(a->GetUnknown()), 3u);
        base = nullptr;
        EXPECT_EQ(RefsOf(a->GetUnknown()), 2u);
    }
    IOPCShutdown* raw = nullptr;
    // CopyTo gives the raw pointer a reference of its own, which makes two with a.
    ASSERT_EQ(a.As<IOPCShutdown>().CopyTo(&raw), S_OK);
    EXPECT_EQ(RefsOf(a->GetUnknown()), 2u);
    // Adopt takes over the reference that raw already owns. Adding another here would leave one
    // that nobody releases, and the object would never end.
    ComPtr<IOPCShutdown> adopted = ComPtr<IOPCShutdown>::Adopt(raw);
    EXPECT_EQ(RefsOf(a->GetUnknown()), 2u);
    // Detach empties the pointer without releasing, so the reference now belongs to the raw
    // pointer and needs the explicit Release below.
    Probe* detached = a.Detach();
    EXPECT_FALSE(a);
    adopted.Reset();
    EXPECT_EQ(destroyed, 0);
    detached->Release();
    EXPECT_EQ(destroyed, 1);
}

TEST(ComObject, LiveObjectsHoldTheModule) {
    // The module count covers the whole process, so the test compares with the value at its start,
    // not with zero.
    const ULONG before = ModuleLockCount();
    std::atomic<int> destroyed{0};
    {
        ComPtr<Probe> probe = MakeComObject<Probe>(destroyed);
        EXPECT_EQ(ModuleLockCount(), before + 1);
    }
    EXPECT_EQ(ModuleLockCount(), before);
}

TEST(ComObject, CreationHandsOutTheAskedInterface) {
    std::atomic<int> destroyed{0};
    ComPtr<IOPCCommon> common;
    // The last argument is passed on to the constructor of the new object.
    ASSERT_EQ(CreateComObject<Probe>(IID_IOPCCommon, common.ReleaseAndGetVoidAddressOf(), destroyed), S_OK);
    // The reference used during creation is gone, and the caller holds the only one.
    EXPECT_EQ(RefsOf(common.Get()), 1u);
    common.Reset();
    EXPECT_EQ(destroyed, 1);

    void* out = reinterpret_cast<void*>(1);
    // The object is built before its interfaces are asked, so a refusal has to destroy it again;
    // that is the second destruction counted below.
    EXPECT_EQ(CreateComObject<Probe>(IID_IOPCServer, &out, destroyed), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(destroyed, 2);  // the object that lacked it is gone
}

TEST(ComObject, CountsHoldAcrossThreads) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::atomic<int> destroyed{0};
    ComPtr<Probe> probe = MakeComObject<Probe>(destroyed);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread holds its own reference and ends with the last release of it.
        threads.emplace_back([held = ComPtr<IOPCCommon>(probe.As<IOPCCommon>())] {
            for (int i = 0; i < kRounds; ++i) {
                // Each round takes and drops two references, 320000 pairs over all threads. A lost
                // update would end the object early or not at all.
                ComPtr<IOPCShutdown> other = held.As<IOPCShutdown>();
                ComPtr<IOPCCommon> copy = held;
                other->ShutdownRequest(u"");
            }
        });
    }
    probe.Reset();  // a worker's release is now the last one
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
}  // namespace platform
