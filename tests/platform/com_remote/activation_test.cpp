/*
 * Tests how a client starts a registered server program and reaches it through a socket. The
 * fixture points XDG_RUNTIME_DIR and the registry file at a temporary directory, then installs the
 * local server activator that CoCreateInstance relies on. A test calls Register when the class
 * should be found. One test follows a helper program from its start to its end, and the other
 * covers failed lookups and a program that never serves.
 */
#include "platform/com/remote/activation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "platform/com/class_factory.h"
#include "platform/com/class_objects.h"
#include "platform/com/opc_server_interfaces.h"
#include "platform/com/remote/connection.h"
#include "platform/com/remote/remote_errors.h"
#include "platform/com/task_allocator.h"
#include "platform/registry/command_line.h"
#include "tests/platform/com_remote/fake_opc_server.h"
#include "tests/platform/com_remote/remote_test_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// A client process's view: the class is not served here, only registered in the registry file.
class Activation : public ::testing::Test {
  protected:
    Activation() {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        // Copied before setenv, which may invalidate the pointer from getenv. The optional keeps
        // an unset variable apart from an empty one, so the destructor can restore either.
        old_runtime_ = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
        options_.registry_path = dir_.File("registry");
        options_.start_timeout = 10s;
        InstallLocalServerActivator(options_);
    }
    ~Activation() override {
        // The activator goes first, while dir_ still exists; members are destroyed after this
        // body.
        SetLocalServerActivator({});
        old_runtime_ ? ::setenv("XDG_RUNTIME_DIR", old_runtime_->c_str(), 1) : ::unsetenv("XDG_RUNTIME_DIR");
    }

    // Writes the two links activation follows: from the ProgID to the CLSID, and from the CLSID to
    // the command line under LocalServer32.
    void Register(const std::vector<std::string>& command) {
        Registry registry(options_.registry_path);
        const std::string clsid = GuidToString(fake::CLSID_FakeServer);
        ASSERT_TRUE(registry.SetValue(std::string(fake::kFakeProgId) + "\\Clsid", "", clsid));
        ASSERT_TRUE(registry.SetValue("CLSID\\" + clsid + "\\LocalServer32", "", JoinCommandLine(command)));
    }

    testsupport::TempDir dir_;
    std::optional<std::string> old_runtime_;
    ActivationOptions options_;
};

TEST_F(Activation, StartsTheRegisteredProgramWhichEndsWithItsLastClient) {
    Register({HelperProgram("fake_opc_server")});
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(Registry(options_.registry_path), fake::kFakeProgId, &clsid), S_OK);
    EXPECT_EQ(clsid, fake::CLSID_FakeServer);

    ComPtr<IOPCServer> server;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IOPCServer,
                               server.ReleaseAndGetVoidAddressOf()),
              S_OK);
    // Kept now so that the socket's disappearance can be checked after the clients are gone.
    const std::string socket = *ClassSocketPath(clsid);
    struct stat st {};
    ASSERT_EQ(::stat((dir_.path() / "com").c_str(), &st), 0);
    // The mask drops the file type bits; what remains must give access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A second client reaches the running program instead of starting another.
    ComPtr<IOPCServer> second;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IOPCServer,
                               second.ReleaseAndGetVoidAddressOf()),
              S_OK);
    OPCSERVERSTATUS* status = nullptr;
    ASSERT_EQ(second->GetStatus(&status), S_OK);
    // The text is a separate block and is reached through status, so it is freed before the
    // structure.
    CoTaskMemFree(status->szVendorInfo);
    CoTaskMemFree(status);

    // Both references must go, since the program ends with its last client.
    server.Reset();
    second.Reset();
    // Started with "-Embedding", the program ends and takes its socket with it.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return ::access(socket.c_str(), F_OK) != 0; }, 10s));
    // This process's own connections may take a moment longer to close, so their count is polled
    // too.
    EXPECT_TRUE(testsupport::WaitUntil([] { return LiveConnectionCount() == 0; }, 5s));
}

TEST_F(Activation, UnregisteredClassesAndProgramsThatNeverServeFailInBoundedTime) {
    ComPtr<IOPCServer> server;
    // Nothing is registered yet, so the CLSID and ProgID lookups each fail with their own code.
    EXPECT_EQ(CoCreateInstance(fake::CLSID_FakeServer, nullptr, CLSCTX_LOCAL_SERVER, IID_IOPCServer,
                               server.ReleaseAndGetVoidAddressOf()),
              REGDB_E_CLASSNOTREG);
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(Registry(options_.registry_path), "No.Such.Server", &clsid), CO_E_CLASSSTRING);

    // This program exits at once without serving the class, so activation has to give up.
    Register({"/bin/true"});
    options_.start_timeout = 300ms;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(GetLocalServerClassObject(fake::CLSID_FakeServer, IID_IClassFactory,
                                        server.ReleaseAndGetVoidAddressOf(), options_),
              CO_E_SERVER_EXEC_FAILURE);
    // The limit leaves slack above 300 ms but stays below the fixture's 10 s, so it shows that the
    // shorter timeout was used.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

}  // namespace
}  // namespace platform
