// The server object as a client sees it: groups, status, common functions, the shutdown connection.

#include <gtest/gtest.h>

#include "common/build_version.h"
#include "platform/com/persist_file.h"
#include "tests/platform/com/test_sink.h"
#include "tests/trelmo/opc/server_fixture.h"

namespace trelmo::testing {
namespace {

using ServerObject = OPCServerTest;

TEST_F(ServerObject, AddGroupRefusesANameTheClientUsesAndRevisesFastRates) {
    const ComPtr<IOPCServer> server = Connect();
    const ComPtr<IOPCServer> other = Connect();

    // A requested rate of 0 is answered with 100, the fastest that is granted here; 50 is raised
    // to the same, while 2500 below is kept.
    const AddedGroup fast = Add_Group(*server.Get(), u"fast", true, 0);
    ASSERT_EQ(fast.hr, S_OK);
    EXPECT_EQ(fast.revised_rate, 100u);
    EXPECT_NE(fast.handle, 0u);
    EXPECT_EQ(Add_Group(*server.Get(), u"fast", true, 50).hr, OPC_E_DUPLICATENAME);

    // Names have to be unique within one client's server object only; the handles still differ
    // between clients.
    const AddedGroup same_name = Add_Group(*other.Get(), u"fast", true, 50);
    EXPECT_EQ(same_name.hr, S_OK);
    EXPECT_EQ(same_name.revised_rate, 100u);
    EXPECT_NE(same_name.handle, fast.handle);

    const AddedGroup unnamed = Add_Group(*server.Get(), u"", true, 2500);
    EXPECT_EQ(unnamed.hr, S_OK);
    EXPECT_EQ(unnamed.revised_rate, 2500u);

    // Three groups: "fast" of each client and the unnamed one. The refused duplicate has left
    // nothing behind.
    EXPECT_EQ(tags().root.GetServerCount(), 2);
    EXPECT_EQ(tags().root.GetGroupCount(), 3);
}

TEST_F(ServerObject, AddGroupWithoutItsOutParametersIsRefused) {
    const ComPtr<IOPCServer> server = Connect();
    OPCHANDLE handle = 0;
    DWORD rate = 0;
    LPUNKNOWN unknown = nullptr;
    // The first call lacks the place for the group handle, the second the place for the interface.
    // Both are refused before a group is counted.
    EXPECT_EQ(server->AddGroup(u"g", 1, 100, 1, nullptr, nullptr, 0, nullptr, &rate, IID_IUnknown, &unknown),
              E_INVALIDARG);
    EXPECT_EQ(server->AddGroup(u"g", 1, 100, 1, nullptr, nullptr, 0, &handle, &rate, IID_IUnknown, nullptr),
              E_INVALIDARG);
    EXPECT_EQ(tags().root.GetGroupCount(), 0);
}

TEST_F(ServerObject, ErrorTextsCarryTheSignedCode) {
    const ComPtr<IOPCServer> server = Connect();
    LPWSTR text = nullptr;
    ASSERT_EQ(server->GetErrorString(OPC_E_INVALIDHANDLE, 0x409, &text), S_OK);
    // The code is 0xC0040001, which read as a signed 32-bit number is -1073479679.
    EXPECT_EQ(Take_String(text), "Error -1073479679");

    const ComPtr<IOPCCommon> common = server.As<IOPCCommon>();
    ASSERT_EQ(common->GetErrorString(OPC_E_INVALIDHANDLE, &text), S_OK);
    // The same code through the common interface gets a longer prefix, and the trailing space is
    // part of the expected text.
    EXPECT_EQ(Take_String(text), "Data Access Error -1073479679 ");
}

TEST_F(ServerObject, StatusRightAfterConnectingHasNoUpdateAndNoGroups) {
    // Set after SetUp has started the root, so a start time of 46001.25 shows that it is taken for
    // the client's connection and not at the program's start.
    clock().now = 46001.25;
    const ComPtr<IOPCServer> server = Connect();
    OPCSERVERSTATUS* status = nullptr;
    ASSERT_EQ(server->GetStatus(&status), S_OK);
    // With no data sent yet the time is the conversion of date 0, not an empty file time.
    EXPECT_EQ(status->ftLastUpdateTime, LocalOleDateToUtcFileTime(0));
    EXPECT_EQ(status->ftStartTime, LocalOleDateToUtcFileTime(46001.25));
    EXPECT_EQ(status->dwServerState, OPC_STATUS_RUNNING);
    EXPECT_EQ(status->dwGroupCount, 0u);
    EXPECT_EQ(status->dwBandWidth, 0xFFFFFFFFu);
    EXPECT_EQ(status->wMajorVersion, 1);
    EXPECT_EQ(status->wMinorVersion, 1);
    EXPECT_EQ(status->wBuildNumber, 1);
    // The record and its vendor text are two separate allocator blocks and the client owns both.
    // Take_String deals with the text, so just the record is left to free; TearDown would notice
    // either one.
    EXPECT_TRUE(
        Take_String(status->szVendorInfo).ends_with(std::string(", version ") + common::kBuildVersion));
    CoTaskMemFree(status);

    EXPECT_EQ(server->GetStatus(nullptr), E_INVALIDARG);
    {
        ScopedTaskAllocatorFailure fail(1, kFailForever);  // the record, but not its vendor text
        // The pointer still holds the address freed above, so finding null shows that the failing
        // call cleared it. The record that was allocated has to be given back by the server, or
        // the block count in TearDown is off.
        EXPECT_EQ(server->GetStatus(&status), E_OUTOFMEMORY);
        EXPECT_EQ(status, nullptr);
    }
}

TEST_F(ServerObject, StatusCountsPrivateAndPublicGroupsAndTheLastDataSent) {
    const ComPtr<IOPCServer> server = Connect();
    const AddedGroup g = Add_Group(*server.Get(), u"g");
    Add_Group(*server.Get(), u"h");
    // Going public takes the group off the private ones, yet the status counts both kinds, so "g"
    // and "h" still make 2.
    ASSERT_EQ(As<IOPCPublicGroupStateMgt>(g.items)->MoveToPublic(), S_OK);
    const AddedItems items = Add_Items(*g.items.Get(), {u"M1.Psum"});
    clock().now = 46002.5;
    // The device read is what moves the last update time, hence the clock is set just before it.
    Read_Sync(*As<IOPCSyncIO>(g.items).Get(), OPC_DS_DEVICE, items.Handles());

    OPCSERVERSTATUS* status = nullptr;
    ASSERT_EQ(server->GetStatus(&status), S_OK);
    EXPECT_EQ(status->dwGroupCount, 2u);
    EXPECT_EQ(status->ftLastUpdateTime, LocalOleDateToUtcFileTime(46002.5));
    CoTaskMemFree(status->szVendorInfo);
    CoTaskMemFree(status);
}

TEST_F(ServerObject, GroupsAreFoundByExactNamePrivateOrPublic) {
    const ComPtr<IOPCServer> server = Connect();
    const AddedGroup g = Add_Group(*server.Get(), u"Group");
    ASSERT_EQ(As<IOPCPublicGroupStateMgt>(g.items)->MoveToPublic(), S_OK);
    const ComPtr<IOPCServerPublicGroups> groups = server.As<IOPCServerPublicGroups>();

    ComPtr<IOPCSyncIO> io;
    EXPECT_EQ(server->GetGroupByName(u"Group", IID_IOPCSyncIO,
                                     reinterpret_cast<LPUNKNOWN*>(io.ReleaseAndGetAddressOf())),
              S_OK);
    EXPECT_TRUE(io);
    // Starts as a non-null value, so the null found after the failed call must have been written
    // by the server.
    LPUNKNOWN unknown = reinterpret_cast<LPUNKNOWN>(&unknown);
    // The names differ in the first letter's case alone.
    EXPECT_EQ(server->GetGroupByName(u"group", IID_IUnknown, &unknown), E_INVALIDARG);
    EXPECT_EQ(unknown, nullptr);
    EXPECT_EQ(server->GetGroupByName(u"Group", IID_IUnknown, nullptr), E_INVALIDARG);
    // The group is found here, but it does not offer the interface asked for, which gives a
    // different error from an unknown name.
    EXPECT_EQ(server->GetGroupByName(u"Group", IID_IOPCShutdown, &unknown), E_NOINTERFACE);

    const AddedGroup hidden = Add_Group(*server.Get(), u"Private");
    ComPtr<IUnknown> found;
    // The public lookup finds a group that was never made public: the search by name covers both
    // kinds.
    EXPECT_EQ(groups->GetPublicGroupByName(u"Private", IID_IUnknown, found.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(groups->GetPublicGroupByName(u"None", IID_IUnknown, found.ReleaseAndGetAddressOf()),
              E_INVALIDARG);
}

TEST_F(ServerObject, RemovedGroupLivesOnWhileTheClientHoldsIt) {
    const ComPtr<IOPCServer> server = Connect();
    const AddedGroup g = Add_Group(*server.Get(), u"g");
    const AddedItems items = Add_Items(*g.items.Get(), {u"M1.Psum"});
    EXPECT_EQ(server->RemoveGroup(g.handle, 0), S_OK);
    // Removing an already removed group succeeds, so a client may repeat the call without harm.
    EXPECT_EQ(server->RemoveGroup(g.handle, 1), S_OK);  // no longer listed: still fine
    EXPECT_EQ(tags().root.GetGroupCount(), 0);
    // The references the client still holds keep the group and its items working after it has left
    // the server's list.
    EXPECT_EQ(Read_Sync(*As<IOPCSyncIO>(g.items).Get(), OPC_DS_DEVICE, items.Handles()).hr, S_OK);

    const AddedGroup p = Add_Group(*server.Get(), u"p");
    // This group was never made public, and the public interface removes it all the same.
    EXPECT_EQ(server.As<IOPCServerPublicGroups>()->RemovePublicGroup(p.handle, 0), S_OK);
    EXPECT_EQ(tags().root.GetGroupCount(), 0);
}

TEST_F(ServerObject, GroupEnumeratorListsTheNamesOfTheScope) {
    const ComPtr<IOPCServer> server = Connect();
    Add_Group(*server.Get(), u"a");
    const AddedGroup b = Add_Group(*server.Get(), u"b");
    Add_Group(*server.Get(), u"c");
    ASSERT_EQ(As<IOPCPublicGroupStateMgt>(b.items)->MoveToPublic(), S_OK);

    // Names come in the order the groups were added, with the public "b" between the private ones
    // when both kinds are asked for. A scope outside the enumeration, 99, is treated as the
    // private one.
    const struct {
        OPCENUMSCOPE scope;
        std::vector<std::string> names;
    } cases[] = {
        {OPC_ENUM_PRIVATE_CONNECTIONS, {"a", "c"}},  {OPC_ENUM_PRIVATE, {"a", "c"}},
        {OPC_ENUM_PUBLIC_CONNECTIONS, {"b"}},        {OPC_ENUM_PUBLIC, {"b"}},
        {OPC_ENUM_ALL_CONNECTIONS, {"a", "b", "c"}}, {OPC_ENUM_ALL, {"a", "b", "c"}},
        {static_cast<OPCENUMSCOPE>(99), {"a", "c"}},
    };
    // A string enumerator whatever is asked for. Through the transport it goes as the interface
    // asked for, which it is not: such a client is refused, and one asking for strings gets them.
    const IID& asked = kOverSocket ? IID_IEnumString : IID_IEnumUnknown;
    for (const auto& c : cases) {
        LPUNKNOWN unknown = nullptr;
        ASSERT_EQ(server->CreateGroupEnumerator(c.scope, asked, &unknown), S_OK);
        // The cast holds because the object is a string enumerator even when another interface was
        // asked for. Adopt takes over the reference that came with the pointer, so it is released
        // once.
        const auto strings = ComPtr<IEnumString>::Adopt(static_cast<IEnumString*>(unknown));
        EXPECT_EQ(Strings(*strings.Get()), c.names) << c.scope;
    }
    if (kOverSocket) {
        LPUNKNOWN unknown = reinterpret_cast<LPUNKNOWN>(&unknown);
        EXPECT_EQ(server->CreateGroupEnumerator(OPC_ENUM_ALL, IID_IEnumUnknown, &unknown), E_NOINTERFACE);
        EXPECT_EQ(unknown, nullptr);
    }
}

TEST_F(ServerObject, CommonFunctionsKeepLocaleAndClientName) {
    // The server pointer is a temporary and is gone after this line; the common interface alone
    // keeps the server object alive.
    const ComPtr<IOPCCommon> common = Connect().As<IOPCCommon>();
    // Starts at 1 so that the 0 read back is known to come from the server.
    LCID lcid = 1;
    EXPECT_EQ(common->GetLocaleID(&lcid), S_OK);
    EXPECT_EQ(lcid, 0u);
    EXPECT_EQ(common->SetLocaleID(0x419), S_OK);
    EXPECT_EQ(common->GetLocaleID(&lcid), S_OK);
    EXPECT_EQ(lcid, 0x419u);
    DWORD count = 7;
    LCID* lcids = nullptr;
    // S_FALSE is a success code, so a client has to look at the list pointer, which is null,
    // rather than expect an error.
    EXPECT_EQ(common->QueryAvailableLocaleIDs(&count, &lcids), S_FALSE);
    EXPECT_EQ(lcids, nullptr);
    EXPECT_EQ(common->SetClientName(u"SCADA"), S_OK);
}

TEST_F(ServerObject, OnlyTheShutdownConnectionIsOffered) {
    const ComPtr<IOPCServer> server = Connect();
    const ComPtr<IConnectionPointContainer> container = server.As<IConnectionPointContainer>();
    IConnectionPoint* point = reinterpret_cast<IConnectionPoint*>(&point);
    // Data callbacks are not offered by the server object; clients connect for them on a group.
    EXPECT_EQ(container->FindConnectionPoint(IID_IOPCDataCallback, &point), E_NOINTERFACE);
    EXPECT_EQ(point, nullptr);
    EXPECT_EQ(container->FindConnectionPoint(IID_IOPCShutdown, nullptr), E_INVALIDARG);
    IEnumConnectionPoints* points = reinterpret_cast<IEnumConnectionPoints*>(&points);
    EXPECT_EQ(container->EnumConnectionPoints(&points), E_NOTIMPL);
    EXPECT_EQ(points, nullptr);
}

TEST_F(ServerObject, PersistenceDoesNothing) {
    const ComPtr<IOPCServer> server = Connect();
    const ComPtr<IPersistFile> file = server.As<IPersistFile>();
    ASSERT_TRUE(file);
    ASSERT_TRUE(server.As<IPersist>());
    CLSID clsid{};
    // Every method answers S_FALSE, which passes a SUCCEEDED check; a client that tries to load or
    // save goes on as if nothing were wrong.
    EXPECT_EQ(file->GetClassID(&clsid), S_FALSE);
    EXPECT_EQ(file->IsDirty(), S_FALSE);
    EXPECT_EQ(file->Load(u"x", 0), S_FALSE);
    EXPECT_EQ(file->Save(u"x", 1), S_FALSE);
    EXPECT_EQ(file->SaveCompleted(u"x"), S_FALSE);
    LPOLESTR name = nullptr;
    EXPECT_EQ(file->GetCurFile(&name), S_FALSE);
}

TEST_F(ServerObject, ProgramShutdownAsksEveryClientWithASinkToDisconnect) {
    const ComPtr<IOPCServer> with_sink = Connect();
    const ComPtr<IOPCServer> without_sink = Connect();
    const ComPtr<IOPCServer> unadvised = Connect();
    const auto sink = MakeComObject<ShutdownSink>();
    const auto gone = MakeComObject<ShutdownSink>();

    // Hands back the connection point with the cookie, since Unadvise needs both. The first caller
    // drops them, and its connection has to last without the point being held.
    const auto advise = [](IOPCServer& server, IUnknown& s) {
        ComPtr<IConnectionPoint> point;
        EXPECT_EQ(ComPtr<IOPCServer>(&server).As<IConnectionPointContainer>()->FindConnectionPoint(
                      IID_IOPCShutdown, point.ReleaseAndGetAddressOf()),
                  S_OK);
        DWORD cookie = 0;
        EXPECT_EQ(point->Advise(&s, &cookie), S_OK);
        return std::make_pair(point, cookie);
    };
    advise(*with_sink.Get(), *sink->GetUnknown());
    const auto [point, cookie] = advise(*unadvised.Get(), *gone->GetUnknown());
    ASSERT_EQ(point->Unadvise(cookie), S_OK);

    // Three clients are connected: one with a live sink, one that never gave a sink and one that
    // has withdrawn it. The request must reach the first once and pass over the other two.
    tags().root.ShutDown();
    EXPECT_EQ(sink->requests, 1);
    EXPECT_EQ(sink->last_reason, "Terminated by User.");
    EXPECT_EQ(gone->requests, 0);
}

TEST_F(ServerObject, ReleasedServerLeavesTheCountsAndItsHeldGroupsWorkAlone) {
    // Declared outside the block so that its references outlive the server object.
    AddedGroup g;
    {
        const ComPtr<IOPCServer> server = Connect();
        g = Add_Group(*server.Get(), u"g");
        Add_Group(*server.Get(), u"dropped");
        EXPECT_EQ(tags().root.GetServerCount(), 1);
    }
    EXPECT_EQ(tags().root.GetServerCount(), 0);
    // The count covers groups listed by a server, so it drops to 0 although the client still holds
    // "g".
    EXPECT_EQ(tags().root.GetGroupCount(), 0);
    const AddedItems items = Add_Items(*g.items.Get(), {u"M1.Psum"});
    EXPECT_EQ(Read_Sync(*As<IOPCSyncIO>(g.items).Get(), OPC_DS_DEVICE, items.Handles()).hr, S_OK);
    LPUNKNOWN copy = nullptr;
    // Cloning and going public involve the server's list of groups, which is gone, so they fail;
    // adding items and reading above need nothing but the group.
    EXPECT_EQ(As<IOPCGroupStateMgt>(g.items)->CloneGroup(u"copy", IID_IUnknown, &copy), E_FAIL);
    EXPECT_EQ(As<IOPCPublicGroupStateMgt>(g.items)->MoveToPublic(), E_FAIL);
}

// The flag is read in SetUp, which runs after construction, so setting it in the constructor is
// early enough to hold back the root's start.
class WaitingServer : public OPCServerTest {
  protected:
    WaitingServer() { start_at_once_ = false; }
};

TEST_F(WaitingServer, EmptyMeterListGivesAnEmptyTreeAndNoAddressSpaceBeforeAClient) {
    // Has to come before the first client, because connecting is what builds the address space
    // from this list.
    tags().meter_list.clear();
    EXPECT_FALSE(tags().root.AddressSpaceInit());
    tags().root.Start();
    const ComPtr<IOPCServer> server = Connect();
    EXPECT_TRUE(tags().root.AddressSpaceInit());
    EXPECT_TRUE(tags().root.Nodes().empty());
    EXPECT_EQ(tags().builds, 1);
    // A second client finds the address space in place. An empty tree counts as built, so the
    // number of builds stays at 1.
    Connect();
    EXPECT_EQ(tags().builds, 1);
}

}  // namespace
}  // namespace trelmo::testing
