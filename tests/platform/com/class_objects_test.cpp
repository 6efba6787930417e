/*
 * Exercises the process-wide table of class objects: offering a class, creating instances through
 * its factory, withdrawing it, and turning to an activator for classes not offered here. Most
 * tests register through a scoped helper, so the table is empty again when they end, and later
 * tests can offer the same two class ids. The activator is shared by the whole process too and is
 * cleared by the test that sets it. The last test runs creation and registration at once from
 * several threads.
 */
#include "platform/com/class_objects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/com/class_factory.h"
#include "platform/com/module_lock.h"
#include "tests/platform/com/test_sink.h"

namespace platform {
namespace {

constexpr CLSID kSinkClass{0x5E0C1A01, 0x2B7D, 0x4C11, {0x9A, 0x10, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55}};
// Differs from kSinkClass in its first field alone, so a lookup that ignored that field would find
// the wrong class.
constexpr CLSID kOtherClass{0x5E0C1A02, 0x2B7D, 0x4C11, {0x9A, 0x10, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55}};

// Offers a class for the test's lifetime.
class Registered {
  public:
    Registered(REFCLSID clsid, ClassFactory::Creator create, DWORD context = CLSCTX_LOCAL_SERVER) {
        // The factory is a temporary that dies at the end of this statement, so the table must
        // hold a reference of its own. EXPECT is used because ASSERT returns from the function,
        // which a constructor does not allow.
        EXPECT_EQ(CoRegisterClassObject(clsid, MakeClassFactory(std::move(create)).Get(), context,
                                        REGCLS_MULTIPLEUSE, &cookie_),
                  S_OK);
    }
    // Revoking here withdraws the class even when a failed ASSERT leaves the test early. A class
    // left behind would make the next registration of it fail.
    ~Registered() { EXPECT_EQ(CoRevokeClassObject(cookie_), S_OK); }
    DWORD cookie() const { return cookie_; }

  private:
    DWORD cookie_ = 0;
};

// Has the form the factory expects of a creator: it makes a new sink on each call and hands out
// the asked interface or an error code.
HRESULT CreateSink(REFIID riid, void** ppv) {
    return CreateComObject<ShutdownSink>(riid, ppv);
}

TEST(ClassObjects, CreatesInstancesThroughTheRegisteredFactory) {
    Registered offered(kSinkClass, CreateSink);
    ComPtr<IOPCShutdown> a;
    ComPtr<IOPCShutdown> b;
    // The class is offered as a local server, yet an in-process request finds it as well, because
    // it lives in this process.
    ASSERT_EQ(CoCreateInstance(kSinkClass, nullptr, CLSCTX_INPROC_SERVER, IID_IOPCShutdown,
                               a.ReleaseAndGetVoidAddressOf()),
              S_OK);
    ASSERT_EQ(
        CoCreateInstance(kSinkClass, nullptr, CLSCTX_ALL, IID_IOPCShutdown, b.ReleaseAndGetVoidAddressOf()),
        S_OK);
    EXPECT_NE(a.Get(), b.Get());  // one factory, many instances
    // The caller's pointer is the only holder; neither the factory nor the creation step kept a
    // reference.
    EXPECT_EQ(RefsOf(a.Get()), 1u);
    EXPECT_EQ(a->ShutdownRequest(u"x"), S_OK);
}

TEST(ClassObjects, CreationFailures) {
    Registered offered(kSinkClass, CreateSink);
    // The non-null start value makes the later null check prove that a failed call clears the
    // pointer.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(kOtherClass, nullptr, CLSCTX_ALL, IID_IUnknown, &out), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(out, nullptr);
    // Here the class is found and the sink lacks the interface, so the code differs from that of
    // an unknown class.
    EXPECT_EQ(CoCreateInstance(kSinkClass, nullptr, CLSCTX_ALL, IID_IClassFactory, &out), E_NOINTERFACE);
    ComPtr<ShutdownSink> outer = MakeComObject<ShutdownSink>();
    // Passing an outer object asks for aggregation, which is refused although the class is
    // registered.
    EXPECT_EQ(CoCreateInstance(kSinkClass, outer->GetUnknown(), CLSCTX_ALL, IID_IUnknown, &out),
              CLASS_E_NOAGGREGATION);
    // The class is offered, but a handler-only request does not match it and is answered as if it
    // were unknown.
    EXPECT_EQ(CoCreateInstance(kSinkClass, nullptr, CLSCTX_INPROC_HANDLER, IID_IUnknown, &out),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(out, nullptr);
}

TEST(ClassObjects, CreatorFailuresBecomeResultCodes) {
    // The return type is written out because a lambda that only throws would be deduced to return
    // void.
    Registered out_of_memory(kSinkClass, [](REFIID, void**) -> HRESULT { throw std::bad_alloc(); });
    Registered throwing(kOtherClass,
                        [](REFIID, void**) -> HRESULT { throw std::runtime_error("start-up failed"); });
    void* out = nullptr;
    // Exceptions must not cross a COM call, so they arrive as codes: bad_alloc as E_OUTOFMEMORY,
    // the runtime_error as E_UNEXPECTED.
    EXPECT_EQ(CoCreateInstance(kSinkClass, nullptr, CLSCTX_ALL, IID_IUnknown, &out), E_OUTOFMEMORY);
    EXPECT_EQ(CoCreateInstance(kOtherClass, nullptr, CLSCTX_ALL, IID_IUnknown, &out), E_UNEXPECTED);
}

TEST(ClassObjects, RegistrationRules) {
    DWORD cookie = 0;
    ComPtr<IClassFactory> factory = MakeClassFactory(CreateSink);
    {
        // The block limits the registration, so the creation after it finds the class withdrawn.
        Registered offered(kSinkClass, CreateSink);
        EXPECT_EQ(CoRegisterClassObject(kSinkClass, factory.Get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                                        &cookie),
                  CO_E_OBJISREG);
        // This cookie was not handed out. The helper's own revoke at the end of the block then
        // shows that the refused call left the real entry alone.
        EXPECT_EQ(CoRevokeClassObject(offered.cookie() + 1000), CO_E_OBJNOTREG);
    }
    void* out = nullptr;
    EXPECT_EQ(CoCreateInstance(kSinkClass, nullptr, CLSCTX_ALL, IID_IUnknown, &out), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(
        CoRegisterClassObject(kSinkClass, factory.Get(), CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE, &cookie),
        E_INVALIDARG);
    EXPECT_EQ(
        CoRegisterClassObject(kSinkClass, factory.Get(), CLSCTX_INPROC_HANDLER, REGCLS_MULTIPLEUSE, &cookie),
        E_INVALIDARG);
    EXPECT_EQ(CoRegisterClassObject(kSinkClass, nullptr, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              E_INVALIDARG);
    // One reference is the local pointer, so none of the refused registrations kept the factory.
    EXPECT_EQ(RefsOf(factory.Get()), 1u);  // the table let go of it
}

TEST(ClassObjects, LockServerHoldsTheModule) {
    Registered offered(kSinkClass, CreateSink);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(kSinkClass, CLSCTX_LOCAL_SERVER, IID_IClassFactory,
                               factory.ReleaseAndGetVoidAddressOf()),
              S_OK);
    // Taken after the factory is in hand, because live objects hold the module as well and would
    // otherwise shift the count.
    const ULONG before = ModuleLockCount();
    EXPECT_EQ(factory->LockServer(1), S_OK);
    EXPECT_EQ(ModuleLockCount(), before + 1);
    EXPECT_EQ(factory->LockServer(0), S_OK);
    EXPECT_EQ(ModuleLockCount(), before);
}

TEST(ClassObjects, LocalServerActivatorServesClassesOfOtherProcesses) {
    std::vector<CLSID> asked;
    // The lambda refers to the local list, so it must be removed again before the test returns, or
    // a later lookup would write to a dead object.
    SetLocalServerActivator([&asked](REFCLSID clsid, REFIID riid, void** ppv) {
        asked.push_back(clsid);
        // QueryInterface adds the caller's reference before the temporary factory lets go of its
        // own, so the object survives the return.
        return MakeClassFactory(CreateSink)->QueryInterface(riid, ppv);
    });
    Registered offered(kSinkClass, CreateSink);
    ComPtr<IOPCShutdown> remote;
    // An in-process request rules out other processes, so the activator is not even asked.
    EXPECT_EQ(CoCreateInstance(kOtherClass, nullptr, CLSCTX_INPROC_SERVER, IID_IOPCShutdown,
                               remote.ReleaseAndGetVoidAddressOf()),
              REGDB_E_CLASSNOTREG);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(CoCreateInstance(kOtherClass, nullptr, CLSCTX_ALL, IID_IOPCShutdown,
                               remote.ReleaseAndGetVoidAddressOf()),
              S_OK);
    EXPECT_EQ(CoCreateInstance(kSinkClass, nullptr, CLSCTX_ALL, IID_IOPCShutdown,
                               remote.ReleaseAndGetVoidAddressOf()),
              S_OK);
    // One entry shows that the activator was asked once, for the class missing here, and not for
    // the class in the table.
    EXPECT_EQ(asked, std::vector<CLSID>{kOtherClass});  // the class offered here is served here
    SetLocalServerActivator({});
    // With the activator cleared, the same request that succeeded above fails again.
    EXPECT_EQ(CoCreateInstance(kOtherClass, nullptr, CLSCTX_ALL, IID_IOPCShutdown,
                               remote.ReleaseAndGetVoidAddressOf()),
              REGDB_E_CLASSNOTREG);
}

TEST(ClassObjects, ConcurrentCreationAndRegistration) {
    constexpr int kThreads = 6;
    constexpr int kRounds = 2000;
    Registered offered(kSinkClass, CreateSink);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop changes it while the threads run; the
        // rest is shared by reference.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                if (t == 0) {  // one thread offers and withdraws another class meanwhile
                    // The object ends with each round, so the class is revoked before the next
                    // round offers it. Thread 0 does this 2000 times while the other five make
                    // 10000 sinks.
                    Registered other(kOtherClass, CreateSink);
                    continue;
                }
                ComPtr<IOPCShutdown> sink;
                if (CoCreateInstance(kSinkClass, nullptr, CLSCTX_ALL, IID_IOPCShutdown,
                                     sink.ReleaseAndGetVoidAddressOf()) != S_OK)
                    ++failures;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Read after the joins, so every count is in.
    EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace platform
