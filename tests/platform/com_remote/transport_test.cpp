/*
 * Runs the remote COM transport with client and server mostly in this one process, joined by a
 * Unix socket. Connect gives a test the client's proxy, while TheServerObject reaches the real
 * object behind it, so both ends of a call can be checked. Tests that need other server options
 * drop server_ and call StartServer again before they connect. TearDown then checks that what both
 * sides made has gone, so a leak fails a test whose own checks passed.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "platform/com/class_objects.h"
#include "platform/com/persist_file.h"
#include "platform/com/remote/activation.h"
#include "platform/com/remote/class_server.h"
#include "platform/com/remote/frame_header.h"
#include "platform/com/remote/interface_proxy.h"
#include "platform/com/remote/remote_errors.h"
#include "platform/com/remote/unix_socket.h"
#include "platform/com/task_allocator.h"
#include "tests/platform/com_remote/fake_opc_server.h"
#include "tests/platform/com_remote/largest_allocation.h"
#include "tests/platform/com_remote/remote_test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// A fake server served in this process on a socket of the test's own; clients connect through the
// transport exactly as another process would.
class Transport : public ::testing::Test {
  protected:
    void SetUp() override {
        cookie_ = fake::RegisterFakeServerClass();
        // The baseline is taken before the server starts, so blocks that the server or a client
        // leaves behind show up as a difference in TearDown.
        allocator_before_ = GetTaskAllocatorStats();
        StartServer();
    }
    void TearDown() override {
        // The test's own ComPtrs were locals of its body and are already released here. The server
        // stops before its class is revoked.
        server_.reset();
        CoRevokeClassObject(cookie_);
        // Every object, connection and task allocator block of both sides must come back.
        EXPECT_TRUE(testsupport::WaitUntil(
            [] {
                return fake::g_live_servers == 0 && fake::g_live_groups == 0 && LiveConnectionCount() == 0;
            },
            5s));
        // Compared once, after the wait: blocks still in use by live objects or connections would
        // spoil the count.
        EXPECT_EQ(GetTaskAllocatorStats().live_blocks, allocator_before_.live_blocks);
    }

    // `adjust` runs before the socket path and the log are filled in, so a test can change any
    // other option but not these two.
    void StartServer(const std::function<void(ClassServerOptions&)>& adjust = {}) {
        ClassServerOptions options;
        if (adjust)
            adjust(options);
        options.socket_path = socket_;
        options.log = [this](const std::string& line) {
            // The server may log from a thread of its own while the test reads, so both sides take
            // log_mutex_. Lines add up across a restart within one test.
            std::lock_guard lock(log_mutex_);
            log_.push_back(line);
        };
        std::string error;
        server_ = ClassServer::Start(fake::CLSID_FakeServer, options, &error);
        ASSERT_TRUE(server_) << error;
    }

    // EXPECT is used because gtest's ASSERT macros cannot return from a function with a result. On
    // failure the caller gets null and has to check for it. The factory is released on return, so
    // the server pointer alone keeps the client's side going.
    ComPtr<IOPCServer> Connect(ConnectionOptions options = {}) {
        ComPtr<IClassFactory> factory;
        ComPtr<IOPCServer> server;
        EXPECT_EQ(
            ConnectClassObject(socket_, IID_IClassFactory, factory.ReleaseAndGetVoidAddressOf(), options),
            S_OK);
        if (factory) {
            EXPECT_EQ(factory->CreateInstance(nullptr, IID_IOPCServer, server.ReleaseAndGetVoidAddressOf()),
                      S_OK);
        }
        return server;
    }

    // The one fake server object that a client made.
    ComPtr<fake::FakeServer> TheServerObject() {
        const auto servers = fake::LiveServers();
        EXPECT_EQ(servers.size(), 1u);
        // This is the object itself and not a proxy: calls on it run on the test's thread without
        // crossing the connection.
        return servers.empty() ? nullptr : servers.front();
    }

    std::vector<std::string> Log() {
        std::lock_guard lock(log_mutex_);
        return log_;
    }

    TaskAllocatorStats allocator_before_;
    testsupport::TempDir dir_;
    // Must stay below dir_, since members are initialised in the order they are declared.
    const std::string socket_ = dir_.File("server.sock");
    DWORD cookie_ = 0;
    // TearDown has to empty this pointer: the log members below are destroyed before it, and the
    // server's log callback writes to them.
    std::unique_ptr<ClassServer> server_;
    std::mutex log_mutex_;
    std::vector<std::string> log_;
};

// Passes one optional pointer set (the bias) and the next one null in the same call. The result is
// typed IUnknown whatever riid was asked for, so callers go on with As.
ComPtr<IUnknown> AddGroup(IOPCServer* server, const char16_t* name, REFIID riid, HRESULT expected = S_OK) {
    ComPtr<IUnknown> group;
    OPCHANDLE handle = 0;
    DWORD revised = 0;
    LONG bias = 5;
    EXPECT_EQ(server->AddGroup(name, 1, 40, 7, &bias, nullptr, 0, &handle, &revised, riid,
                               group.ReleaseAndGetAddressOf()),
              expected);
    if (expected == S_OK) {
        // The rate asked for was 40; reading 100 shows the out value was written by the server's
        // answer.
        EXPECT_EQ(revised, 100u);
    }
    return group;
}

TEST_F(Transport, CallsCarryStringsRecordsArraysAndVariantsBothWays) {
    const ComPtr<IOPCServer> server = Connect();
    ASSERT_TRUE(server);

    LPWSTR text = nullptr;
    ASSERT_EQ(server->GetErrorString(OPC_E_INVALIDHANDLE, 0, &text), S_OK);
    // The code is 0xC0040001, printed as a signed 32-bit number: 3221487617 - 4294967296 =
    // -1073479679.
    EXPECT_EQ(Utf16ToUtf8(WideView(text)), "Error -1073479679");
    // Strings and arrays that a call returns belong to the caller. One left unfreed would fail the
    // block count in TearDown.
    CoTaskMemFree(text);

    const ComPtr<IOPCItemMgt> items = AddGroup(server.Get(), u"g1", IID_IOPCItemMgt).As<IOPCItemMgt>();
    ASSERT_TRUE(items);
    AddGroup(server.Get(), u"g1", IID_IOPCItemMgt, OPC_E_DUPLICATENAME);

    OPCSERVERSTATUS* status = nullptr;
    ASSERT_EQ(server->GetStatus(&status), S_OK);
    EXPECT_EQ(status->dwGroupCount, 1u);
    EXPECT_EQ(status->dwBandWidth, 0xFFFFFFFFu);
    EXPECT_EQ(Utf16ToUtf8(WideView(status->szVendorInfo)), "Fake vendor");
    // The string has to go first, because its pointer is read from the block freed next.
    CoTaskMemFree(status->szVendorInfo);
    CoTaskMemFree(status);
    EXPECT_EQ(server->GetStatus(nullptr), E_INVALIDARG);  // the null reached the object as null

    // Zeroed, so the three items that get no blob below carry a null pointer and size 0.
    OPCITEMDEF defs[4] = {};
    const char16_t* ids[4] = {u"M1.Psum", u"M1.Name", u"nope", u"M1.Ua"};
    BYTE blob[3] = {1, 2, 3};
    for (int i = 0; i < 4; ++i) {
        defs[i].szItemID = const_cast<LPWSTR>(ids[i]);
        defs[i].bActive = 1;
        defs[i].hClient = 10 + i;
    }
    defs[0].dwBlobSize = 3;
    defs[0].pBlob = blob;
    OPCITEMRESULT* results = nullptr;
    HRESULT* errors = nullptr;
    // S_FALSE is a success code: one of the four items, "nope", failed, but both arrays are filled
    // and each item has its own error.
    ASSERT_EQ(items->AddItems(4, defs, &results, &errors), S_FALSE);
    EXPECT_EQ(errors[0], S_OK);
    EXPECT_EQ(errors[2], OPC_E_UNKNOWNITEMID);
    EXPECT_EQ(results[1].vtCanonicalDataType, VT_BSTR);
    EXPECT_EQ(results[1].dwAccessRights, OPC_READABLE);
    // Leaves out the failed item, so the indexes shift: 0 is M1.Psum, 1 is M1.Name and 2 is M1.Ua.
    OPCHANDLE handles[3] = {results[0].hServer, results[1].hServer, results[3].hServer};
    CoTaskMemFree(results);
    CoTaskMemFree(errors);

    const ComPtr<IOPCSyncIO> io = items.As<IOPCSyncIO>();
    ASSERT_TRUE(io);
    VARIANT values[2];
    values[0].vt = VT_R8;
    values[0].dblVal = 230.5;
    values[1].vt = VT_BSTR;
    values[1].bstrVal = SysAllocString(u"renamed");
    // 230.5 goes to M1.Ua and "renamed" to M1.Name. The second was reported as readable only, so
    // it must fail without stopping the first.
    OPCHANDLE written[2] = {handles[2], handles[1]};
    ASSERT_EQ(io->Write(2, written, values, &errors), S_FALSE);
    EXPECT_EQ(errors[0], S_OK);
    EXPECT_EQ(errors[1], OPC_E_BADRIGHTS);
    CoTaskMemFree(errors);
    // The string was passed in, so it still belongs to the client after the call.
    VariantClear(&values[1]);

    OPCITEMSTATE* states = nullptr;
    // Reads back in the order of `handles`: M1.Psum with 1.5, M1.Name still "meter one" because
    // its write was refused, and M1.Ua with the 230.5 just written.
    ASSERT_EQ(io->Read(OPC_DS_DEVICE, 3, handles, &states, &errors), S_OK);
    EXPECT_EQ(states[0].vDataValue.dblVal, 1.5);
    EXPECT_EQ(states[0].hClient, 10u);
    ASSERT_EQ(states[1].vDataValue.vt, VT_BSTR);
    EXPECT_EQ(Utf16ToUtf8(BstrView(states[1].vDataValue.bstrVal)), "meter one");
    EXPECT_EQ(states[2].vDataValue.dblVal, 230.5);
    EXPECT_EQ(states[2].wQuality, OPC_QUALITY_GOOD);
    // A VARIANT may own a string outside the array, so each is cleared before the array itself is
    // freed.
    for (int i = 0; i < 3; ++i)
        VariantClear(&states[i].vDataValue);
    CoTaskMemFree(states);
    CoTaskMemFree(errors);

    // A null array with a count reaches the object as null; it refuses it.
    EXPECT_EQ(io->Read(OPC_DS_CACHE, 1, nullptr, &states, &errors), E_INVALIDARG);
}

TEST_F(Transport, QueryInterfaceCrossesTheConnectionAndIdentityHolds) {
    const ComPtr<IOPCServer> server = Connect();
    ASSERT_TRUE(server);
    const ComPtr<IOPCCommon> common = server.As<IOPCCommon>();
    ASSERT_TRUE(common);
    EXPECT_FALSE(server.As<IOPCItemMgt>());
    EXPECT_FALSE(server.As<IPersistFile>());
    // COM identity: asking any interface of an object for IUnknown must give the same pointer, so
    // two proxies for one remote object have to agree on it.
    EXPECT_EQ(server.As<IUnknown>(), common.As<IUnknown>());

    LPWSTR text = nullptr;
    ASSERT_EQ(common->GetErrorString(5, &text), S_OK);
    EXPECT_EQ(Utf16ToUtf8(WideView(text)), "Data Access Error 5 ");
    CoTaskMemFree(text);

    // Objects handed out by the server: an enumerator walked, cloned and released in any order.
    const ComPtr<IOPCBrowseServerAddressSpace> browse = server.As<IOPCBrowseServerAddressSpace>();
    ASSERT_TRUE(browse);
    ComPtr<IEnumString> names;
    ASSERT_EQ(browse->BrowseOPCItemIDs(OPC_BRANCH, u"", VT_EMPTY, 0, names.ReleaseAndGetAddressOf()), S_OK);
    LPOLESTR got[3] = {};
    ULONG fetched = 0;
    // Three names are asked for and two exist, hence S_FALSE with a count of 2 and the third slot
    // still null.
    EXPECT_EQ(names->Next(3, got, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(Utf16ToUtf8(WideView(got[0])), "M1");
    EXPECT_EQ(Utf16ToUtf8(WideView(got[1])), "M2");
    EXPECT_EQ(got[2], nullptr);
    CoTaskMemFree(got[0]);
    CoTaskMemFree(got[1]);
    // This enumerator wants the count pointer even when a single name is asked for.
    EXPECT_EQ(names->Next(1, got, nullptr), E_INVALIDARG);
    ComPtr<IEnumString> clone;
    ASSERT_EQ(names->Clone(clone.ReleaseAndGetAddressOf()), S_OK);
    names.Reset();
    // The original was read to its end and released, yet the clone still delivers a name: it
    // depends on neither the original's position nor its life.
    EXPECT_EQ(clone->Next(1, got, &fetched), S_OK);
    CoTaskMemFree(got[0]);

    // The browse position is state kept by the server object: "Ua" resolves to "M1.Ua" below
    // because of this move.
    ASSERT_EQ(browse->ChangeBrowsePosition(OPC_BROWSE_DOWN, u"M1"), S_OK);
    ASSERT_EQ(browse->GetItemID(const_cast<LPWSTR>(u"Ua"), &text), S_OK);
    EXPECT_EQ(Utf16ToUtf8(WideView(text)), "M1.Ua");
    CoTaskMemFree(text);
    ComPtr<IEnumString> paths;
    // A success code that comes with a null object pointer, which the transport has to carry as
    // null.
    EXPECT_EQ(browse->BrowseAccessPaths(u"M1.Ua", paths.ReleaseAndGetAddressOf()), S_FALSE);
    EXPECT_FALSE(paths);

    // An interface the transport cannot carry is refused before the object is asked.
    ComPtr<IUnknown> group;
    OPCHANDLE handle = 0;
    DWORD rate = 0;
    constexpr IID kUnknownInterface{0x12345678, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_EQ(server->AddGroup(u"g", 1, 0, 0, nullptr, nullptr, 0, &handle, &rate, kUnknownInterface,
                               group.ReleaseAndGetAddressOf()),
              E_NOINTERFACE);
    EXPECT_FALSE(group);
}

TEST_F(Transport, ReleasingTheLastReferenceReleasesTheObjectsOnTheServer) {
    ComPtr<IOPCServer> server = Connect();
    // `group` and `io` are two interfaces of one server-side group, so that group must outlive the
    // release of either one.
    ComPtr<IUnknown> group = AddGroup(server.Get(), u"g", IID_IOPCGroupStateMgt);
    ComPtr<IOPCSyncIO> io = group.As<IOPCSyncIO>();
    EXPECT_EQ(fake::g_live_servers, 1);
    // Gone by the time Release returns, so what the client does next comes after it.
    server.Reset();  // the fake's groups do not hold their server
    EXPECT_EQ(fake::g_live_servers, 0);
    EXPECT_EQ(fake::g_live_groups, 1);  // the client still holds the group
    group.Reset();
    EXPECT_EQ(fake::g_live_groups, 1);  // and through another interface
    io.Reset();
    EXPECT_EQ(fake::g_live_groups, 0);
    // The object counts above are checked at once, while the end of the connection may come a
    // little later and is waited for.
    EXPECT_TRUE(testsupport::WaitUntil([] { return LiveConnectionCount() == 0; }, 5s));
}

// A sink that runs `during` inside its callback.
class CallingSink : public ComObject<IOPCShutdown> {
  public:
    HRESULT ShutdownRequest(LPCWSTR) override {
        during();
        return S_OK;
    }
    // Must be set before the sink is called; calling an empty std::function throws.
    std::function<void()> during;
};

// Control goes from this thread straight into the server object, over the connection to the sink,
// and back over it as SetLocaleID. That inner call must run on the thread still waiting for the
// sink's answer.
TEST_F(Transport, ACallFromWithinACallbackRunsOnTheThreadThatMadeTheCallback) {
    const ComPtr<IOPCServer> server = Connect();
    const ComPtr<IOPCCommon> common = server.As<IOPCCommon>();
    const auto sink = MakeComObject<CallingSink>();
    sink->during = [&] { EXPECT_EQ(common->SetLocaleID(7), S_OK); };
    ASSERT_NE(AdviseOn(server.Get(), IID_IOPCShutdown, sink->GetUnknown()), 0u);
    // An object that lets its own thread back in (a sink unadvising from its callback) sees it come
    // back, as the same calls would run in one process.
    EXPECT_TRUE(TheServerObject()->ShutDown());
    EXPECT_EQ(TheServerObject()->locale_thread(), std::this_thread::get_id());
}

TEST_F(Transport, CallbacksReachTheClientAlsoWhileItsOwnCallRuns) {
    const ComPtr<IOPCServer> server = Connect();
    const ComPtr<IUnknown> group = AddGroup(server.Get(), u"g", IID_IOPCItemMgt);
    const ComPtr<IOPCItemMgt> items = group.As<IOPCItemMgt>();
    OPCITEMDEF def{};
    def.szItemID = const_cast<LPWSTR>(u"M1.Name");
    def.bActive = 1;
    def.hClient = 42;
    OPCITEMRESULT* results = nullptr;
    HRESULT* errors = nullptr;
    ASSERT_EQ(items->AddItems(1, &def, &results, &errors), S_OK);
    CoTaskMemFree(results);
    CoTaskMemFree(errors);

    const ComPtr<RecordingSink> sink = MakeComObject<RecordingSink>();
    ComPtr<IConnectionPoint> data_point;
    const DWORD data_cookie = AdviseOn(group.Get(), IID_IOPCDataCallback, sink->GetUnknown(), &data_point);
    ASSERT_NE(data_cookie, 0u);
    ASSERT_NE(AdviseOn(server.Get(), IID_IOPCShutdown, sink->GetUnknown()), 0u);
    // The server's connection point asked our sink for its interface, across the connection.
    EXPECT_EQ(AdviseOn(server.Get(), IID_IOPCDataCallback, sink->GetUnknown()), 0u);

    TheServerObject()->Tick();
    // Read without waiting: the callback must have finished by the time Tick returns.
    EXPECT_EQ(sink->changes(), std::vector<std::string>{"42=meter one good"});

    // The server calls the sink before it answers the call that made it.
    const ComPtr<IOPCAsyncIO2> async = group.As<IOPCAsyncIO2>();
    DWORD cancel = 0;
    // The 9 is the transaction number passed in, and the fake hands it back as the cancel id.
    ASSERT_EQ(async->Refresh2(OPC_DS_CACHE, 9, &cancel), S_OK);
    EXPECT_EQ(cancel, 9u);
    // The second entry is already there when Refresh2 returns, so the client has to serve an
    // incoming callback while its own call is still open. If it only waited for the reply, both
    // sides would wait for each other.
    EXPECT_EQ(sink->changes().size(), 2u);

    EXPECT_TRUE(TheServerObject()->ShutDown());
    EXPECT_EQ(sink->shutdowns(), std::vector<std::string>{"Terminated by User."});

    // A cookie means something only to the connection point that gave it, which is why data_point
    // was kept. The Tick after this adds no entry, so the count stays at 2.
    ASSERT_EQ(data_point->Unadvise(data_cookie), S_OK);
    TheServerObject()->Tick();
    EXPECT_EQ(sink->changes().size(), 2u);
}

TEST_F(Transport, AClientThatDiesReleasesEverythingItHeld) {
    testsupport::ChildProcess client({HelperProgram("remote_client_helper"), "hold", socket_});
    // The helper prints "ready" after it has made everything it holds, so the counts below can be
    // checked without waiting.
    ASSERT_EQ(client.ReadLine(10s), "ready");
    EXPECT_EQ(fake::g_live_servers, 1);
    EXPECT_EQ(fake::g_live_groups, 1);
    EXPECT_EQ(server_->ConnectionCount(), 1u);
    // SIGKILL cannot be caught, so the client runs no destructors and sends no releases. The
    // kernel closing its socket is what the server has to go by, hence the waits.
    client.Signal(SIGKILL);
    EXPECT_TRUE(
        testsupport::WaitUntil([] { return fake::g_live_servers == 0 && fake::g_live_groups == 0; }, 5s));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return server_->ConnectionCount() == 0; }, 5s));
}

TEST_F(Transport, AServerThatGoesAwayGivesDisconnectedAndNoHang) {
    ComPtr<IOPCServer> server = Connect();
    const ComPtr<IOPCCommon> common = server.As<IOPCCommon>();
    server_.reset();  // closes every connection
    EXPECT_TRUE(testsupport::WaitUntil([] { return fake::g_live_servers == 0; }, 5s));
    // Starts out as a non-null value, so finding null afterwards proves that the failed call
    // cleared it.
    LPWSTR text = reinterpret_cast<LPWSTR>(1);
    EXPECT_EQ(server->GetErrorString(1, 0, &text), RPC_E_DISCONNECTED);
    EXPECT_EQ(text, nullptr);  // out pointers are cleared as on any failure
    EXPECT_EQ(common->SetLocaleID(0), RPC_E_DISCONNECTED);
    // An interface not asked for before the server went away cannot be had afterwards.
    EXPECT_FALSE(server.As<IOPCBrowseServerAddressSpace>());
}

TEST_F(Transport, AServerThatStopsAnsweringTimesOutAsDisconnected) {
    ConnectionOptions quick;
    quick.call_timeout = 300ms;
    const ComPtr<IOPCServer> server = Connect(quick);
    const ComPtr<IOPCCommon> common = server.As<IOPCCommon>();
    const auto start = std::chrono::steady_clock::now();
    // The name "block" makes the fake hold this call until Unblock, so the 300 ms limit is what
    // ends it.
    EXPECT_EQ(common->SetClientName(u"block"), RPC_E_DISCONNECTED);
    // The bound is far above 300 ms, to tell a timeout from a hang without failing on a slow
    // machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    // Lets the held call finish on the server's side; TearDown waits for that object to go.
    TheServerObject()->Unblock();
    EXPECT_EQ(common->SetLocaleID(0), RPC_E_DISCONNECTED);  // the connection is given up
}

TEST_F(Transport, AnotherUserIsRefusedAndTheAttemptLogged) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    // Let the other user reach the socket, so the server itself must refuse.
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    // On Linux, connecting to a Unix socket takes write permission on it, besides search
    // permission on its folder.
    ASSERT_EQ(::chmod(socket_.c_str(), 0777), 0);
    testsupport::ChildProcess intruder({HelperProgram("remote_client_helper"), "as-user", "65534", socket_});
    // "closed" and not "refused": the socket accepted the connection, and the server then dropped
    // it.
    EXPECT_EQ(intruder.ReadLine(10s), "closed");
    // The line may be logged after the other process has seen the hang-up, so the test waits for
    // it.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !Log().empty(); }, 5s));
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_NE(
        Log()[0].find("refused a connection to " + GuidToString(fake::CLSID_FakeServer) + " from user 65534"),
        std::string::npos)
        << Log()[0];
    EXPECT_EQ(server_->ConnectionCount(), 0u);
}

// True when the peer hung up on `fd` within the patience.
bool HungUp(int fd, std::chrono::milliseconds patience) {
    pollfd ready{fd, POLLIN, 0};
    char byte = 0;
    // poll reports data, a hang-up and an error alike, so recv decides: 0 is end of stream and -1
    // an error, both taken as hung up. A timeout gives false, and so does a byte that really
    // arrives.
    return ::poll(&ready, 1, static_cast<int>(patience.count())) == 1 && ::recv(fd, &byte, 1, 0) <= 0;
}

TEST_F(Transport, APeerThatAnnouncesAHugeMessageAndSendsNothingCostsNoMemoryAndIsDropped) {
    server_.reset();
    StartServer([](ClassServerOptions& options) { options.connection.frame_timeout = 300ms; });
    // A client idle between its calls is no stalled message: it outlives the peer dropped below.
    const ComPtr<IOPCServer> idle = Connect();
    ASSERT_TRUE(idle);
    const UniqueFd peer = ConnectUnixSocket(socket_);
    ASSERT_TRUE(peer.Valid());
    // Reset once both clients are connected, so that their set-up does not count.
    ResetLargestAllocation();
    // Announces 64u << 20 = 67108864 bytes, of which just three follow.
    const FrameHeader header{64u << 20, 1, 1, 0};
    // MSG_NOSIGNAL turns a peer that has already closed into an error return, where SIGPIPE would
    // end the whole test program.
    ASSERT_EQ(::send(peer.Get(), &header, sizeof header, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof header));
    ASSERT_EQ(::send(peer.Get(), "abc", 3, MSG_NOSIGNAL), 3);
    EXPECT_TRUE(HungUp(peer.Get(), 10s));
    // The bound is 1 MiB against the 64 MiB announced, so a buffer sized from the header would
    // fail here.
    EXPECT_LT(LargestAllocation(), std::size_t{1} << 20);
    // Two connections were open; the one left is the idle client, which has by now been silent for
    // longer than the 300 ms frame limit.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return server_->ConnectionCount() == 1; }, 5s));
    EXPECT_EQ(idle.As<IOPCCommon>()->SetLocaleID(0), S_OK);
}

TEST_F(Transport, ACountTheMessageCannotHoldIsRefusedBeforeTheServerAllocates) {
    const ComPtr<IOPCServer> server = Connect();
    ASSERT_TRUE(server);
    const ComPtr<IOPCItemMgt> items = AddGroup(server.Get(), u"g", IID_IOPCItemMgt).As<IOPCItemMgt>();
    // The proxy is also a CallSite, which lets the test send request bytes that the typed AddItems
    // could not produce.
    auto* site = dynamic_cast<CallSite*>(items.Get());
    ASSERT_NE(site, nullptr);
    // AddItems of 1 Mi items in a message of 1 MiB: the count, the array, its count, the bytes of
    // the items, the two out flags.
    constexpr uint32_t kCount = 1u << 20;
    Writer request;
    request.Put<DWORD>(kCount);
    request.Put<uint8_t>(1);
    request.Put<uint64_t>(kCount);
    // One zero byte for each claimed item: the count is no larger than the number of bytes
    // present, yet far too large for that many whole records. A check of the count against the
    // message length alone would let it through.
    request.bytes().append(kCount, '\0');
    request.Put<uint8_t>(1);
    request.Put<uint8_t>(1);
    std::string reply;
    ResetLargestAllocation();
    // S_OK here says that a reply came back. The result of the call itself is the HRESULT at the
    // front of that reply, read below.
    ASSERT_EQ(site->Invoke(0, std::move(request.bytes()), reply), S_OK);
    // Taken before the checks that follow, so their own allocations cannot raise it.
    const std::size_t largest = LargestAllocation();
    Reader in(reply);
    HRESULT hr = S_OK;
    ASSERT_TRUE(in.Get(hr));
    EXPECT_EQ(hr, RPC_E_INVALID_DATA);
    // Only the message's own buffers, a few times its size; the count would have asked for
    // 1 Mi records of sizeof(OPCITEMDEF).
    EXPECT_LT(largest, std::size_t{4} * kCount);
    EXPECT_EQ(server.As<IOPCCommon>()->SetLocaleID(0), S_OK);  // a bad call leaves the connection up
}

TEST_F(Transport, AcceptingWithoutDescriptorsBacksOffInsteadOfSpinning) {
    server_.reset();
    std::mutex mutex;
    std::vector<std::chrono::steady_clock::time_point> attempts;
    StartServer([&](ClassServerOptions& options) {
        options.accept_backoff = 50ms;
        // The first three attempts find the descriptor table full, as under RLIMIT_NOFILE; the
        // client stays waiting in the backlog, so the listener stays readable all the while.
        options.accept = [&](int listener) {
            // The hook is called by the server while the test's thread is in Connect, so the list
            // is shared under the lock.
            std::lock_guard lock(mutex);
            attempts.push_back(std::chrono::steady_clock::now());
            // The current attempt is already in the list, so sizes 1, 2 and 3 fail and the fourth
            // attempt accepts.
            if (attempts.size() <= 3) {
                errno = EMFILE;
                return -1;
            }
            return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        };
    });
    const ComPtr<IOPCServer> server = Connect();
    EXPECT_TRUE(server);
    std::lock_guard lock(mutex);
    ASSERT_EQ(attempts.size(), 4u);  // three failures, then the client is taken
    // Four attempts make three gaps. Each is held to 45 ms and not the full 50, which leaves some
    // room for timer inaccuracy.
    for (std::size_t i = 1; i < attempts.size(); ++i)
        EXPECT_GE(attempts[i] - attempts[i - 1], 45ms) << i;
    const std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 1u);  // once for the run of failures
    EXPECT_NE(log[0].find("cannot accept a connection to " + GuidToString(fake::CLSID_FakeServer)),
              std::string::npos)
        << log[0];
}

TEST_F(Transport, PastTheConnectionCapANewcomerIsRefusedAndTheOthersGoOn) {
    server_.reset();
    StartServer([](ClassServerOptions& options) { options.max_connections = 2; });
    ComPtr<IOPCServer> first = Connect();
    const ComPtr<IOPCServer> second = Connect();
    ASSERT_TRUE(first && second);
    ComPtr<IClassFactory> factory;
    // The newcomer gets an error of its own, which sets a full server apart from one that is gone.
    EXPECT_EQ(ConnectClassObject(socket_, IID_IClassFactory, factory.ReleaseAndGetVoidAddressOf(), {}),
              RPC_E_SERVER_TOO_BUSY);
    EXPECT_FALSE(factory);
    // Refused a second time to show that the log still holds a single line for the run.
    EXPECT_EQ(ConnectClassObject(socket_, IID_IClassFactory, factory.ReleaseAndGetVoidAddressOf(), {}),
              RPC_E_SERVER_TOO_BUSY);
    const std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 1u);  // once for the run of refusals
    EXPECT_NE(log[0].find("refused a connection to " + GuidToString(fake::CLSID_FakeServer) +
                          ": 2 connections are open, the most it serves"),
              std::string::npos)
        << log[0];
    EXPECT_EQ(first.As<IOPCCommon>()->SetLocaleID(0), S_OK);
    EXPECT_EQ(second.As<IOPCCommon>()->SetLocaleID(0), S_OK);
    // A place that comes free is given to the next client.
    first.Reset();
    // Without this wait the next Connect could arrive while the server still counts two
    // connections, and be refused.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return server_->ConnectionCount() == 1; }, 5s));
    EXPECT_TRUE(Connect());
}

}  // namespace
}  // namespace platform
