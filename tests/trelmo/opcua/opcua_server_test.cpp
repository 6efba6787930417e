// The OPC UA server in this process over the DA tag handlers of a miniature polling server, met
// by open62541's own client over the loopback: values and status as the tables hold them, the
// feed behind subscriptions, refused anonymous writes, and the tree following the meter list
// while monitored items of the tags that stay go on.

#include "trelmo/opcua/opcua_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"
#include "tests/trelmo/opc/tag_fixture.h"
#include "tests/trelmo/web/loopback.h"
#include "trelmo/model/tag_numbers.h"
#include "trelmo/opcua/ua_value.h"

namespace trelmo {
namespace {

using testing::kPsum;
using testing::kRelay;
using testing::kSerial;

// Upper limit that Eventually hands to WaitUntil for each condition, so a state that never comes
// fails the test instead of hanging it.
constexpr std::chrono::seconds kPatience{10};

// Owns one open62541 client from connect to disconnect. The constructor keeps the connect status
// instead of asserting on it, since one test expects the connection to be refused. Copies are
// deleted because the destructor frees the raw handle, and a second owner would free it again.
class UaClient {
  public:
    explicit UaClient(int32_t port) : client_(Quiet_Client()) {
        connected_ = UA_Client_connect(client_, ("opc.tcp://127.0.0.1:" + std::to_string(port)).c_str());
    }
    ~UaClient() {
        // Runs after a failed connect too, because the handle exists from the initialiser list on,
        // whatever the connect returned.
        UA_Client_disconnect(client_);
        UA_Client_delete(client_);
    }
    UaClient(const UaClient&) = delete;
    UaClient& operator=(const UaClient&) = delete;

    UA_StatusCode Connected() const { return connected_; }
    // Asks for the index by namespace URI on every call, so no test relies on a fixed number. The
    // result of the lookup is ignored: if it fails, index stays 0, the namespace of the OPC UA
    // standard itself, where the tags are not to be found.
    UA_UInt16 Namespace() {
        UA_UInt16 index = 0;
        UA_String uri = UA_STRING(const_cast<char*>(kOpcUaNamespace));
        UA_Client_NamespaceGetIndex(client_, &uri, &index);
        return index;
    }
    // The returned id points into item_ and owns nothing, so it holds only until the next call of
    // Id on this client and must not be cleared.
    UA_NodeId Id(const std::string& item) {
        item_ = item;
        return UA_NODEID_STRING(Namespace(), const_cast<char*>(item_.c_str()));
    }

    // The value attribute with status and both timestamps; the caller clears it.
    UA_DataValue Read(const std::string& item) {
        UA_ReadValueId what;
        UA_ReadValueId_init(&what);
        what.nodeId = Id(item);
        what.attributeId = UA_ATTRIBUTEID_VALUE;
        UA_ReadRequest request;
        UA_ReadRequest_init(&request);
        // The request borrows the stack variable what. It is therefore never cleared, since
        // clearing would try to free that memory.
        request.nodesToRead = &what;
        request.nodesToReadSize = 1;
        request.timestampsToReturn = UA_TIMESTAMPSTORETURN_BOTH;
        UA_ReadResponse response = UA_Client_Service_read(client_, request);
        UA_DataValue result;
        UA_DataValue_init(&result);
        // The response owns its results, so the value is deep-copied before the response is
        // cleared below. When no result came back, the service's own code goes into status, and
        // callers then see why the whole request failed.
        if (response.resultsSize == 1)
            UA_DataValue_copy(&response.results[0], &result);
        else
            result.status = response.responseHeader.serviceResult;
        UA_ReadResponse_clear(&response);
        return result;
    }
    UA_StatusCode Status(const std::string& item) {
        UA_DataValue value = Read(item);
        // Taken out before the clear, which resets the whole struct.
        const UA_StatusCode status = value.status;
        UA_DataValue_clear(&value);
        return status;
    }
    // Gives -1 for anything but a scalar double, such as an unknown node or a value not there yet.
    // The tests compare only with values above zero, so -1 cannot pass for a reading.
    double Double(const std::string& item) {
        UA_DataValue value = Read(item);
        const double result = UA_Variant_hasScalarType(&value.value, &UA_TYPES[UA_TYPES_DOUBLE])
                                  ? *static_cast<UA_Double*>(value.value.data)
                                  : -1;
        UA_DataValue_clear(&value);
        return result;
    }
    UA_StatusCode Write(const std::string& item, bool value) {
        UA_Variant variant;
        UA_Boolean boolean = value;
        // The variant only points at the local boolean. That is enough because the write is
        // synchronous, and it is also why the variant is not cleared.
        UA_Variant_setScalar(&variant, &boolean, &UA_TYPES[UA_TYPES_BOOLEAN]);
        return UA_Client_writeValueAttribute(client_, Id(item), &variant);
    }
    UA_Client* get() { return client_; }

  private:
    static UA_Client* Quiet_Client() {
        UA_ClientConfig config;
        // UA_ClientConfig_setDefault looks at what is already set, so the struct has to be zeroed
        // first. The logger goes in before the defaults, which would otherwise install a more
        // talkative one.
        std::memset(&config, 0, sizeof config);
        config.logging = UA_Log_Stdout_new(UA_LOGLEVEL_FATAL);
        UA_ClientConfig_setDefault(&config);
        return UA_Client_newWithConfig(&config);
    }

    UA_Client* client_;
    UA_StatusCode connected_ = UA_STATUSCODE_BAD;
    // Backing store of the node id last made by Id.
    std::string item_;
};

// Runs the server and its clients in one process. Tests change the tables through Set under the
// guard and then wait with Eventually, because the server picks changes up in its own time.
class OpcUaServerTest : public ::testing::Test {
  protected:
    // Fills the tables before the server runs, hence without the guard. The ASSERT at the end
    // leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as
    // well.
    void Start(std::vector<testing::MeterSpec> meters, bool anonymous = true) {
        tags.meter_list = std::move(meters);
        tags.root.InitAddressSpace();  // numbers the tags, as the start of polling does
        Init_Tag_Qualities(tags.tables);
        port = testsupport::Free_Port();
        OpcUaSettings settings;
        settings.Port = port;
        settings.Anonymous = anonymous;
        server.Start(settings);
        ASSERT_TRUE(Eventually([&] { return server.Serving(); }));
    }
    void Set(const std::string& item, double value, int32_t flag) {
        // One write lock covers value and flag, so a reader that holds the guard never meets the
        // new value with the old quality.
        const auto lock = tags.guard.Write();
        tags.tables.Values[tags.Tag(item)] = value;
        tags.tables.Tags[tags.Tag(item)].Quality = flag;
    }
    static bool Eventually(const std::function<bool()>& condition) {
        return testsupport::WaitUntil(condition, kPatience);
    }

    testsupport::TempDir dir;
    testing::TagFixture tags;
    // Declared after tags and dir and therefore destroyed before them: the server is built on the
    // context that tags provides.
    OpcUaServer server{tags.context, [] {}, dir.path()};
    int32_t port = 0;
};

TEST_F(OpcUaServerTest, ReadsGiveTheTablesValueStatusAndStamp) {
    ASSERT_NO_FATAL_FAILURE(Start({{"North", {kPsum, kSerial}}}));
    Set("North.Psum", 12.5, kQualityGood);
    UaClient client(port);
    ASSERT_EQ(client.Connected(), UA_STATUSCODE_GOOD);
    // Waits until the feed has delivered the value, since the single read that follows is not
    // repeated.
    ASSERT_TRUE(Eventually([&] { return client.Double("North.Psum") == 12.5; }));
    UA_DataValue value = client.Read("North.Psum");
    EXPECT_EQ(value.status, UA_STATUSCODE_GOOD);
    ASSERT_TRUE(value.hasSourceTimestamp);
    EXPECT_EQ(value.sourceTimestamp, Ua_Time(tags.clock.now));
    EXPECT_TRUE(value.hasServerTimestamp);
    UA_DataValue_clear(&value);

    // Never polled, as the start of polling marks every tag.
    EXPECT_EQ(client.Status("North.Serial"), UA_STATUSCODE_BADWAITINGFORINITIALDATA);
    Set("North.Psum", 13, kQualityBad);
    // The wait is on the status alone; the 13 stored with the bad flag is not looked at.
    EXPECT_TRUE(Eventually([&] { return client.Status("North.Psum") == UA_STATUSCODE_BADNOCOMMUNICATION; }));
    EXPECT_EQ(client.Status("North.NoSuchTag"), UA_STATUSCODE_BADNODEIDUNKNOWN);
}

TEST_F(OpcUaServerTest, AnonymousSessionsMayNotWrite) {
    ASSERT_NO_FATAL_FAILURE(Start({{"North", {kPsum}}}));
    UaClient client(port);
    ASSERT_EQ(client.Connected(), UA_STATUSCODE_GOOD);
    // The two refusals differ. The first code means that the node takes writes but not from this
    // user, the second that the node takes none at all.
    EXPECT_EQ(client.Write("North.Opros_DEV", true), UA_STATUSCODE_BADUSERACCESSDENIED);
    EXPECT_EQ(client.Write("North.Alarm", true), UA_STATUSCODE_BADNOTWRITABLE);
    EXPECT_TRUE(Eventually([&] { return server.Session_Count() == 1; }));
}

TEST_F(OpcUaServerTest, TheTreeFollowsTheMeterList) {
    ASSERT_NO_FATAL_FAILURE(Start({{"North", {kPsum}}, {"South", {kPsum}}}));
    Set("South.Psum", 7, kQualityGood);
    UaClient client(port);
    ASSERT_EQ(client.Connected(), UA_STATUSCODE_GOOD);
    // South must be seen with its value first. Otherwise the unknown node below could just as well
    // mean a tree that had not been built yet.
    ASSERT_TRUE(Eventually([&] { return client.Double("South.Psum") == 7; }));
    {
        // A new run with the second meter gone.
        const auto lock = tags.guard.Write();
        // Lowering the count from 2 to 1 is enough to drop South, although its entry stays in the
        // tables.
        tags.tables.Kol_SET4TM = 1;
    }
    EXPECT_TRUE(Eventually([&] { return client.Status("South.Psum") == UA_STATUSCODE_BADNODEIDUNKNOWN; }));
    EXPECT_EQ(client.Status("South"), UA_STATUSCODE_BADNODEIDUNKNOWN);
    // North.Psum was never given a value, so its status is not good either; what counts is that
    // the node still exists.
    EXPECT_NE(client.Status("North.Psum"), UA_STATUSCODE_BADNODEIDUNKNOWN);
}

TEST_F(OpcUaServerTest, WithoutAnonymousSessionsThereIsNoPlainEndpoint) {
    ASSERT_NO_FATAL_FAILURE(Start({{"North", {kPsum}}}, false));
    UaClient client(port);  // SecurityPolicy None, anonymous
    // Start has already waited for Serving, so a failed connect here is a refusal and not a server
    // that is still coming up.
    EXPECT_NE(client.Connected(), UA_STATUSCODE_GOOD);
    EXPECT_EQ(server.Session_Count(), 0);
}

TEST_F(OpcUaServerTest, GarbageHalfOpenConnectionsAndManySessionsLeaveItServing) {
    ASSERT_NO_FATAL_FAILURE(Start({{"North", {kPsum}}}));
    Set("North.Psum", 3, kQualityGood);
    // Bytes that are no OPC UA message, a hello cut short, a connection that says nothing.
    const platform::UniqueFd garbage = testsupport::Connect(port);
    ASSERT_TRUE(garbage.Valid());
    testsupport::Send_All(garbage.Get(), std::string(4096, '\xA5'));
    const platform::UniqueFd cut = testsupport::Connect(port);
    // The length is passed explicitly because the literal contains zero bytes. The header
    // announces 0x40 = 64 bytes, but only these 8 are sent, so the server is left waiting for 56
    // more.
    testsupport::Send_All(cut.Get(), std::string("HELF\x40\x00\x00\x00", 8));
    const platform::UniqueFd silent = testsupport::Connect(port);
    // Whatever the server answers must be shorter than the 4096 bytes it was sent. The three
    // descriptors live to the end of the test, so the sessions below open beside them.
    EXPECT_TRUE(testsupport::Read_Until_Closed(garbage.Get(), std::chrono::seconds(5)).size() < 4096);

    // Held by pointer because UaClient can be neither copied nor moved. Shrinking the vector to 50
    // then runs the destructors of the last 50, each of which disconnects.
    std::vector<std::unique_ptr<UaClient>> sessions;
    for (int i = 0; i < 100; ++i) {
        sessions.push_back(std::make_unique<UaClient>(port));
        ASSERT_EQ(sessions.back()->Connected(), UA_STATUSCODE_GOOD) << "session " << i;
    }
    EXPECT_TRUE(Eventually([&] { return server.Session_Count() == 100; }));
    EXPECT_EQ(sessions.front()->Double("North.Psum"), 3);
    // Half of them leave; a newcomer is served as before.
    sessions.resize(50);
    UaClient late(port);
    ASSERT_EQ(late.Connected(), UA_STATUSCODE_GOOD);
    EXPECT_EQ(late.Double("North.Psum"), 3);
}

// Values in order of arrival, filled by On_Change.
struct Notifications {
    std::vector<double> values;
};

// The context is the address of seen, handed over by Monitor. A notification without a scalar
// double adds nothing, so an item of another type can share the list.
void On_Change(UA_Client*, UA_UInt32, void*, UA_UInt32, void* context, UA_DataValue* value) {
    if (UA_Variant_hasScalarType(&value->value, &UA_TYPES[UA_TYPES_DOUBLE]))
        static_cast<Notifications*>(context)->values.push_back(*static_cast<UA_Double*>(value->value.data));
}

class SubscribedTest : public OpcUaServerTest {
  protected:
    // A session with one subscription publishing every 100 ms.
    void Subscribe() {
        client = std::make_unique<UaClient>(port);
        ASSERT_EQ(client->Connected(), UA_STATUSCODE_GOOD);
        UA_CreateSubscriptionRequest request = UA_CreateSubscriptionRequest_default();
        request.requestedPublishingInterval = 100;
        const UA_CreateSubscriptionResponse created =
            UA_Client_Subscriptions_create(client->get(), request, nullptr, nullptr, nullptr);
        ASSERT_EQ(created.responseHeader.serviceResult, UA_STATUSCODE_GOOD);
        subscription = created.subscriptionId;
    }
    // Asks for 100 ms, but the server may revise that, and the first test reads the revised
    // interval from the result. The borrowed id is used up within this call.
    UA_MonitoredItemCreateResult Monitor(const std::string& item) {
        UA_MonitoredItemCreateRequest request = UA_MonitoredItemCreateRequest_default(client->Id(item));
        request.requestedParameters.samplingInterval = 100;
        return UA_Client_MonitoredItems_createDataChange(
            client->get(), subscription, UA_TIMESTAMPSTORETURN_BOTH, request, &seen, On_Change, nullptr);
    }
    bool Seen(double value) {
        return Eventually([&] {
            // The client has no thread of its own: iterating it is what lets pending notifications
            // reach On_Change. Only the latest value is compared, so older ones may arrive first.
            UA_Client_run_iterate(client->get(), 20);
            return !seen.values.empty() && seen.values.back() == value;
        });
    }

    std::unique_ptr<UaClient> client;
    UA_UInt32 subscription = 0;
    Notifications seen;
};

TEST_F(SubscribedTest, MonitoredItemsSampleTheChangeFeed) {
    ASSERT_NO_FATAL_FAILURE(Start({{"North", {kPsum}}}));
    Set("North.Psum", 1, kQualityGood);
    ASSERT_NO_FATAL_FAILURE(Subscribe());
    const UA_MonitoredItemCreateResult monitored = Monitor("North.Psum");
    ASSERT_EQ(monitored.statusCode, UA_STATUSCODE_GOOD);
    // Sampled when the feed writes the variable, not on a timer of its own.
    EXPECT_EQ(monitored.revisedSamplingInterval, 0.0);
    // The write callback of the request flag has the stack read it, once a second.
    EXPECT_EQ(Monitor("North.Opros_DEV").revisedSamplingInterval, 1000.0);
    ASSERT_TRUE(Seen(1));
    // Changed only after 1 was seen, so that 2 has to come as a further notification on the same
    // item.
    Set("North.Psum", 2, kQualityGood);
    EXPECT_TRUE(Seen(2));
}

TEST_F(SubscribedTest, MonitoredItemsOfTagsThatStayOutliveAChangeOfTheMetersSelection) {
    // Once polling runs, the meter list is read as on the main thread, which holds the tables
    // still meanwhile.
    std::atomic<bool> polling{false};
    // Installed before Start, so it is in place when the server first uses it. With polling set,
    // work runs under the read lock and cannot see the half-changed meter of the write block
    // below.
    tags.run_on_main = [&](const std::function<void()>& work) {
        if (!polling) {
            work();
            return;
        }
        const auto lock = tags.guard.Read();
        work();
    };
    ASSERT_NO_FATAL_FAILURE(Start({{"North", {kSerial, kPsum}}}));
    polling = true;
    Set("North.Psum", 1, kQualityGood);
    ASSERT_NO_FATAL_FAILURE(Subscribe());
    ASSERT_EQ(Monitor("North.Psum").statusCode, UA_STATUSCODE_GOOD);
    ASSERT_TRUE(Seen(1));

    // A new run: Serial left the selection, Relay joined it, Psum got another tag number.
    std::size_t psum = 0;
    {
        const auto lock = tags.guard.Write();
        Tables& tables = tags.tables;
        TSET4TM& meter = tables.Meters[1];
        // Psum moves from the second place of the selection to the first, which gives it another
        // tag number.
        meter.Numbers_Of_Params_Which_IN_Opros.Set(1, kPsum);
        meter.Numbers_Of_Params_Which_IN_Opros.Set(2, kRelay);
        // One more than the returned number, so that this number is itself a valid index. The max
        // below keeps the tables from shrinking.
        const auto size = static_cast<std::size_t>(Assign_Tag_Numbers(tables)) + 1;
        tables.Resize_Values(std::max(size, tables.Values.size()));
        tables.Resize_Tags(std::max(size, tables.Tags.size()));
        psum = static_cast<std::size_t>(meter.Num_Of_Tags_Which_IN_Opros[1]);
        // Tag still gives the number from Start, so Set would write to the old slot; the new one
        // is filled directly, with type, quality and value under the same lock.
        ASSERT_NE(psum, tags.Tag("North.Psum"));
        tables.Tags[psum].vtDataType = kVtR8;
        tables.Tags[psum].Quality = kQualityGood;
        tables.Values[psum] = 2;
    }
    // The disappearance of Serial shows that the new tree is in place.
    ASSERT_TRUE(Eventually([&] { return client->Status("North.Serial") == UA_STATUSCODE_BADNODEIDUNKNOWN; }));
    EXPECT_NE(client->Status("North.Relay"), UA_STATUSCODE_BADNODEIDUNKNOWN);
    // Monitor is not called again: the item created under the old tag number has to deliver the
    // value of the new one.
    EXPECT_TRUE(Seen(2));
}

}  // namespace
}  // namespace trelmo
