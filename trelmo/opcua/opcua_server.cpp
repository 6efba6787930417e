/*
 * Publishes the meter list as an OPC UA address space and keeps it current, on a thread of its own
 * that configures the stack, runs it and shuts it down. Two repeated callbacks drive it:
 * Follow_Plan compares the meter list with the tree shown and rebuilds what differs, and Read_Feed
 * writes changed tag values into the stack's variables, from where subscriptions get them. Client
 * writes come back through On_Write to the same handler the DA server uses. Work on the tables
 * that belongs to the main thread goes through run_on_main, which waits, so Stop has to keep
 * serving the main thread's work until the server thread has ended.
 */
#include "trelmo/opcua/opcua_server.h"

#include <open62541.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include "platform/com/variant.h"
#include "platform/logfile/log_file.h"
#include "trelmo/model/settings_file.h"
#include "trelmo/model/tag_entry.h"
#include "trelmo/opc/tag_cell.h"
#include "trelmo/opc/tag_handlers.h"
#include "trelmo/opcua/meter_plan.h"
#include "trelmo/opcua/server_pki.h"
#include "trelmo/opcua/ua_log.h"
#include "trelmo/opcua/ua_value.h"
#include "trelmo/opcua/user_file.h"

namespace trelmo {
namespace {

// How often the change feed is read: well inside the shortest sampling interval clients get.
constexpr double kFeedIntervalMs = 50;
// The stack samples a variable with a write callback by reading it (at sampling 0, before every
// publish of every subscription), not as the feed writes it; the request flag, the only such
// variable, changes seldom enough to be read once a second.
constexpr double kWritableSamplingMs = 1000;
// How often the meter list is compared with the tree shown.
constexpr double kPlanIntervalMs = 1000;
// How long sessions see the shutdown state before they are closed.
constexpr UA_UInt32 kSecondsTillShutdown = 2;
constexpr std::chrono::milliseconds kStopWaitStep{10};
constexpr UA_UInt16 kMaxSessions = 200;
// The folder has a numeric node ID while meters and tags have string ones, so no meter name can
// collide with it.
constexpr UA_UInt32 kTrelmoFolder = 1;
constexpr char kUnitsNamespace[] = "http://www.opcfoundation.org/UA/units/un/cefact";

// The marker of sessions a user logged into; anonymous ones have none.
int kUserSession = 0;

UA_NodeId Ns0(UA_UInt32 id) {
    return UA_NODEID_NUMERIC(0, id);
}

// The UNECE code of a unit, as OPC UA packs it; -1 for units without one here.
UA_Int32 Unit_Id(const std::string& units) {
    static const std::map<std::string, std::string> kCodes = {
        {"Вт", "WTT"},    {"кВт", "KWT"}, {"кВАр", "KVR"}, {"Вт·ч", "WHR"},
        {"кВт·ч", "KWH"}, {"А", "AMP"},   {"В", "VLT"},    {"Гц", "HTZ"}};
    const auto found = kCodes.find(units);
    if (found == kCodes.end())
        return -1;
    // Each letter takes eight bits, the first one highest: "KWH" is 0x4B, 0x57, 0x48, which gives
    // 0x4B5748 or 4937544.
    UA_Int32 id = 0;
    for (const char c : found->second)
        id = (id << 8) | static_cast<unsigned char>(c);
    return id;
}

// A tag shown as a variable: the DA node its value comes through.
struct FeedTag {
    // The node counts its changes in the atomic passed in, which belongs to the ShownMeter and
    // must outlive this object. Instances are held by pointer because the watch keeps the address
    // of `node` and the stack keeps the address of the whole FeedTag as node context.
    FeedTag(const TagPlan& plan, std::string id, std::atomic<uint32_t>& changes)
        : plan(plan), item_id(std::move(id)), node(changes) {
        node.Ident = plan.tag;
        node.NodeType = kNodeLeaf;
        node.vtCanonicalDataType = plan.type;
        node.stItemID = item_id;
    }
    TagPlan plan;
    std::string item_id;
    OpcUaServer::Impl* impl = nullptr;
    int32_t alarm_tag = 0;  // the meter's "Alarm"
    // The meter's tags among the watched ones.
    std::size_t first = 0;
    std::size_t count = 0;
    sOPCNode node;
};

struct ShownMeter {
    MeterPlan plan;
    // The nodes' change counts side by side: the feed looks at every one of them each time.
    std::unique_ptr<std::atomic<uint32_t>[]> changes;
    // Declared after `changes` so that the tags, whose nodes refer to those counters, are
    // destroyed first. Moving a ShownMeter moves only the pointers, so the addresses of tags and
    // counters stay the same.
    std::vector<std::unique_ptr<FeedTag>> tags;
};

// The stack's own session activation, saved by Configure before Activate_Session takes its place
// and called from there once the token has passed the checks.
UA_StatusCode (*default_activate)(UA_Server*, UA_AccessControl*, const UA_EndpointDescription*,
                                  const UA_ByteString*, const UA_NodeId*, const UA_ExtensionObject*,
                                  void**) = nullptr;

}  // namespace

// The server, the tree, the watch and the buffers below are used on the server thread only: the
// stack runs its callbacks inside UA_Server_run_iterate, which that thread calls. That is why
// `feeding` is a plain bool, while `stop` and `ended`, shared with the caller of Stop, are atomic.
struct OpcUaServer::Impl {
    Impl(OpcUaServer& owner, TagContext context, std::function<void()> serve_main,
         std::filesystem::path program_dir)
        : owner(owner),
          context(std::move(context)),
          serve_main(std::move(serve_main)),
          program_dir(std::move(program_dir)) {}

    std::optional<std::string> Configure(const OpcUaSettings& settings);
    void Run();
    void Read_Feed();
    void Follow_Plan();
    void Show(const MeterPlan& plan, ShownMeter* before);
    void Add_Tag(const UA_NodeId& meter, FeedTag& tag);
    void Write_Request(FeedTag& tag, const UA_DataValue& value);

    OpcUaServer& owner;
    const TagContext context;
    const std::function<void()> serve_main;
    const std::filesystem::path program_dir;
    UA_Server* server = nullptr;
    UA_UInt16 ns = 0;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<bool> ended{false};
    std::map<std::string, ShownMeter> meters;
    std::optional<PlanKey> shown_key;
    std::unique_ptr<NodeWatch> watch;
    std::vector<FeedTag*> watched;
    std::vector<std::size_t> changed;
    std::vector<std::size_t> due;
    bool feeding = false;  // the feed itself is writing values: no client write
};

namespace {

// Leaves its mark by storing the address of kUserSession as the session's context.
// User_Access_Level compares that address, and the integer's value is never read.
UA_StatusCode Login(const UA_String* user, const UA_ByteString* password, size_t,
                    const UA_UsernamePasswordLogin*, void** session_context, void* login_context) {
    const auto& impl = *static_cast<const OpcUaServer::Impl*>(login_context);
    const std::string_view name(reinterpret_cast<const char*>(user->data), user->length);
    const std::string_view secret(reinterpret_cast<const char*>(password->data), password->length);
    if (!Check_OpcUa_Login((impl.program_dir / kOpcUaUsersFileName).string(), name, secret))
        return UA_STATUSCODE_BADUSERACCESSDENIED;
    *session_context = &kUserSession;
    return UA_STATUSCODE_GOOD;
}

// Passwords travel only inside encrypted messages; certificates are no user identity here.
UA_StatusCode Activate_Session(UA_Server* server, UA_AccessControl* ac,
                               const UA_EndpointDescription* endpoint, const UA_ByteString* certificate,
                               const UA_NodeId* session, const UA_ExtensionObject* token,
                               void** session_context) {
    *session_context = nullptr;
    // Only a decoded token has a type to compare; anything else goes straight to the stack's
    // activation. The context was cleared before this, so a session activated again as anonymous
    // does not keep the write access of its earlier user.
    if (token->encoding >= UA_EXTENSIONOBJECT_DECODED) {
        const UA_DataType* type = token->content.decoded.type;
        if (type == &UA_TYPES[UA_TYPES_X509IDENTITYTOKEN])
            return UA_STATUSCODE_BADIDENTITYTOKENREJECTED;
        // A user name sent over the endpoint that only signs is refused here, before Login sees
        // the password.
        if (type == &UA_TYPES[UA_TYPES_USERNAMEIDENTITYTOKEN] &&
            endpoint->securityMode != UA_MESSAGESECURITYMODE_SIGNANDENCRYPT)
            return UA_STATUSCODE_BADIDENTITYTOKENREJECTED;
    }
    return default_activate(server, ac, endpoint, certificate, session, token, session_context);
}

// Anonymous sessions read and subscribe; only users write.
UA_Byte User_Access_Level(UA_Server*, UA_AccessControl*, const UA_NodeId*, void* session_context,
                          const UA_NodeId*, void*) {
    // All bits set means no further limit for this user: the stack combines the mask with the
    // variable's own access level, so variables without the write bit stay read-only for users
    // too.
    if (session_context == &kUserSession)
        return 0xFF;
    return UA_ACCESSLEVELMASK_READ;
}

// The address space is the meter list's: no client adds or removes nodes.
UA_Boolean Deny_Add_Node(UA_Server*, UA_AccessControl*, const UA_NodeId*, void*, const UA_AddNodesItem*) {
    // This and the three callbacks below answer requests of clients. The server's own calls in
    // Show, Add_Tag and Follow_Plan are not subject to them.
    return false;
}
UA_Boolean Deny_Add_Reference(UA_Server*, UA_AccessControl*, const UA_NodeId*, void*,
                              const UA_AddReferencesItem*) {
    return false;
}
UA_Boolean Deny_Delete_Node(UA_Server*, UA_AccessControl*, const UA_NodeId*, void*,
                            const UA_DeleteNodesItem*) {
    return false;
}
UA_Boolean Deny_Delete_Reference(UA_Server*, UA_AccessControl*, const UA_NodeId*, void*,
                                 const UA_DeleteReferencesItem*) {
    return false;
}

// The stack calls this after a value was written, by a client or by Read_Feed itself;
// Write_Request tells the two apart by `feeding`. The node context is the FeedTag set in Add_Tag
// or replaced in Show.
void On_Write(UA_Server*, const UA_NodeId*, void*, const UA_NodeId*, void* node_context,
              const UA_NumericRange*, const UA_DataValue* value) {
    auto* tag = static_cast<FeedTag*>(node_context);
    if (tag != nullptr && value != nullptr && tag->impl != nullptr)
        tag->impl->Write_Request(*tag, *value);
}

// Without a list of its own an endpoint offers every login of the access control; each gets
// only what it accepts: anonymous ones, and user names with SignAndEncrypt, never certificate
// logins. A client is held to its endpoint's list.
UA_StatusCode Offer_Only_Accepted_Tokens(UA_ServerConfig& config) {
    UA_StatusCode status = UA_STATUSCODE_GOOD;
    for (std::size_t e = 0; e < config.endpointsSize; ++e) {
        UA_EndpointDescription& endpoint = config.endpoints[e];
        bool anonymous = false;  // one anonymous login is enough: it carries no secret
        for (std::size_t t = 0; t < config.accessControl.userTokenPoliciesSize; ++t) {
            const UA_UserTokenPolicy& token = config.accessControl.userTokenPolicies[t];
            // The exchange runs for anonymous tokens only, since the type is tested first: the
            // first one finds false and is accepted, a later one finds true and is skipped. A
            // user-name token must also carry the endpoint's own policy URI.
            const bool accepted =
                (token.tokenType == UA_USERTOKENTYPE_ANONYMOUS && !std::exchange(anonymous, true)) ||
                (token.tokenType == UA_USERTOKENTYPE_USERNAME &&
                 endpoint.securityMode == UA_MESSAGESECURITYMODE_SIGNANDENCRYPT &&
                 UA_String_equal(&token.securityPolicyUri, &endpoint.securityPolicyUri));
            if (!accepted)
                continue;
            // The append makes a deep copy, so the changes below touch this endpoint's token and
            // not the shared one. It may also move the array, which is why `added` is looked up
            // afterwards.
            status |= UA_Array_appendCopy(reinterpret_cast<void**>(&endpoint.userIdentityTokens),
                                          &endpoint.userIdentityTokensSize, &token,
                                          &UA_TYPES[UA_TYPES_USERTOKENPOLICY]);
            if (status != UA_STATUSCODE_GOOD)
                break;
            // Secured as the channel is; the policy ID names the endpoint, as the stack matches it.
            UA_UserTokenPolicy& added = endpoint.userIdentityTokens[endpoint.userIdentityTokensSize - 1];
            UA_String_clear(&added.securityPolicyUri);
            const std::string uri(reinterpret_cast<const char*>(endpoint.securityPolicyUri.data),
                                  endpoint.securityPolicyUri.length);
            // Indexed by the security mode, whose values run from 0 for invalid to 3 for sign and
            // encrypt. For SignAndEncrypt with Basic256Sha256 the ID gets
            // "-sign+encrypt#Basic256Sha256" appended. A URI without '#' adds nothing, as the
            // position is cut to the URI's length.
            static const char* const kModes[] = {"-invalid", "-none", "-sign", "-sign+encrypt"};
            const std::string id =
                std::string(reinterpret_cast<const char*>(added.policyId.data), added.policyId.length) +
                kModes[std::min<std::size_t>(endpoint.securityMode, 3)] +
                uri.substr(std::min(uri.rfind('#'), uri.size()));
            UA_String_clear(&added.policyId);
            added.policyId = UA_STRING_ALLOC(id.c_str());
        }
    }
    return status;
}

void Feed_Step(UA_Server*, void* data) {
    static_cast<OpcUaServer::Impl*>(data)->Read_Feed();
}

void Plan_Step(UA_Server*, void* data) {
    static_cast<OpcUaServer::Impl*>(data)->Follow_Plan();
}

}  // namespace

// Builds the server step by step and returns the text of the first problem, or nothing once it
// listens and shows the first tree. Runs on the server thread. The order matters: policies come
// before the endpoints that name them, the access control before the callbacks put over its own,
// and all of it before the config is handed to the server.
std::optional<std::string> OpcUaServer::Impl::Configure(const OpcUaSettings& settings) {
    std::string problem;
    const std::optional<ServerPki> pki = Open_Server_Pki(program_dir / "pki", kOpcUaApplicationUri, problem);
    if (!pki)
        return problem;
    // Checked before the cast to 16 bits below, which would turn 65536 into 0.
    if (settings.Port < 0 || settings.Port > 65535)
        return "[OpcUa] Port " + std::to_string(settings.Port) + " is no port";

    UA_ServerConfig config;
    // The stack's setup expects a zeroed structure, and cleaning it after an early failure relies
    // on unset pointers being null.
    std::memset(&config, 0, sizeof config);
    config.logging = Make_Ua_Logger((program_dir / kOpcUaLogFileName).string());
    UA_StatusCode status = UA_ServerConfig_setBasics_withPort(&config, static_cast<UA_UInt16>(settings.Port));
    // Captures `status` by reference, so the message names the code of the step that has just
    // failed. Usable only until UA_Server_newWithConfig, which takes over the config's contents.
    const auto fail = [&](const std::string& what) {
        UA_ServerConfig_clean(&config);
        return what + ": " + UA_StatusCode_name(status);
    };
    if (status != UA_STATUSCODE_GOOD)
        return fail("cannot set up the OPC UA server");
    // Without an address the URLs that the basic setup made stay in force. With one, they are
    // freed and replaced by a single URL, so the server listens on that address only.
    if (!settings.Address.empty()) {
        UA_Array_delete(config.serverUrls, config.serverUrlsSize, &UA_TYPES[UA_TYPES_STRING]);
        config.serverUrls = UA_String_new();
        config.serverUrlsSize = 1;
        *config.serverUrls =
            UA_STRING_ALLOC(("opc.tcp://" + settings.Address + ":" + std::to_string(settings.Port)).c_str());
    }
    UA_String_clear(&config.applicationDescription.applicationUri);
    // Clients compare this URI with the one in the server's certificate, so it has to be the same
    // constant that Open_Server_Pki was given.
    config.applicationDescription.applicationUri = UA_STRING_ALLOC(kOpcUaApplicationUri);
    UA_LocalizedText_clear(&config.applicationDescription.applicationName);
    config.applicationDescription.applicationName = UA_LOCALIZEDTEXT_ALLOC("en", "Trelmo");
    config.maxSessions = kMaxSessions;
    config.maxSecureChannels = kMaxSessions;
    // A monitored item samples when the feed writes its variable, not by reading it on a timer.
    config.samplingIntervalLimits.min = 0.0;
    // With both limits at 0, a client asking for 500 ms is given 0, which means reporting on each
    // write of the feed.
    config.samplingIntervalLimits.max = 0.0;

    const std::string trusted = pki->trusted.string(), issuers = pki->issuers.string(),
                      revoked = pki->revoked.string(), rejected = pki->rejected.string();
    // Certificates of secure channels and of sessions are checked against the same folders, so one
    // trust decision serves both.
    for (UA_CertificateVerification* verification : {&config.secureChannelPKI, &config.sessionPKI}) {
        status = UA_CertificateVerification_CertFolders(verification, trusted.c_str(), issuers.c_str(),
                                                        revoked.c_str(), rejected.c_str());
        if (status != UA_STATUSCODE_GOOD)
            return fail("cannot open the certificate folders in " + (program_dir / "pki").string());
    }
    // This and the key below are views into the strings of `pki`, not copies, so `pki` must stay
    // alive until the policies have been added.
    UA_ByteString certificate = {pki->certificate.size(),
                                 reinterpret_cast<UA_Byte*>(const_cast<char*>(pki->certificate.data()))};
    UA_ByteString key = {pki->private_key.size(),
                         reinterpret_cast<UA_Byte*>(const_cast<char*>(pki->private_key.data()))};
    const UA_String none = UA_STRING_STATIC("http://opcfoundation.org/UA/SecurityPolicy#None");
    const UA_String basic256 = UA_STRING_STATIC("http://opcfoundation.org/UA/SecurityPolicy#Basic256Sha256");
    // The unsecured endpoint exists only when anonymous logins are allowed: user names need
    // SignAndEncrypt, so without anonymous sessions nobody could log in there.
    if (settings.Anonymous) {
        status = UA_ServerConfig_addSecurityPolicyNone(&config, &certificate);
        if (status == UA_STATUSCODE_GOOD)
            status = UA_ServerConfig_addEndpoint(&config, none, UA_MESSAGESECURITYMODE_NONE);
    }
    // Each step runs only if the ones before it succeeded, so the check at the end reports the
    // first failure.
    if (status == UA_STATUSCODE_GOOD)
        status = UA_ServerConfig_addSecurityPolicyBasic256Sha256(&config, &certificate, &key);
    if (status == UA_STATUSCODE_GOOD)
        status = UA_ServerConfig_addEndpoint(&config, basic256, UA_MESSAGESECURITYMODE_SIGN);
    if (status == UA_STATUSCODE_GOOD)
        status = UA_ServerConfig_addEndpoint(&config, basic256, UA_MESSAGESECURITYMODE_SIGNANDENCRYPT);
    if (status != UA_STATUSCODE_GOOD)
        return fail("cannot set up the OPC UA endpoints");

    // The stack offers user-name logins only beside a list of logins; the callback alone decides,
    // so the one entry (empty, which it refuses anyway) is never compared with.
    UA_UsernamePasswordLogin no_login{UA_STRING_NULL, UA_STRING_NULL};
    // `this` comes back to Login as its login context. Basic256Sha256 is the policy offered for
    // user names, which lets Offer_Only_Accepted_Tokens match them to the encrypted endpoint by
    // URI.
    status = UA_AccessControl_defaultWithLoginCallback(&config, settings.Anonymous, &basic256, 1, &no_login,
                                                       Login, this);
    if (status != UA_STATUSCODE_GOOD)
        return fail("cannot set up the OPC UA logins");
    // Must be read after the default access control is set up and before the next line replaces
    // it. In the other order Activate_Session would call itself without end.
    default_activate = config.accessControl.activateSession;
    config.accessControl.activateSession = Activate_Session;
    config.accessControl.getUserAccessLevel = User_Access_Level;
    config.accessControl.allowAddNode = Deny_Add_Node;
    config.accessControl.allowAddReference = Deny_Add_Reference;
    config.accessControl.allowDeleteNode = Deny_Delete_Node;
    config.accessControl.allowDeleteReference = Deny_Delete_Reference;
    status = Offer_Only_Accepted_Tokens(config);
    if (status != UA_STATUSCODE_GOOD)
        return fail("cannot set up the OPC UA logins");

    // The config's contents now belong to the server, so from here on a failure is cleaned up with
    // UA_Server_delete and no longer with `fail`.
    server = UA_Server_newWithConfig(&config);
    if (server == nullptr)
        return "cannot make the OPC UA server";
    ns = UA_Server_addNamespace(server, kOpcUaNamespace);

    UA_ObjectAttributes folder = UA_ObjectAttributes_default;
    folder.displayName = UA_LOCALIZEDTEXT(const_cast<char*>(""), const_cast<char*>("Trelmo"));
    UA_Server_addObjectNode(server, UA_NODEID_NUMERIC(ns, kTrelmoFolder), Ns0(UA_NS0ID_OBJECTSFOLDER),
                            Ns0(UA_NS0ID_ORGANIZES), UA_QUALIFIEDNAME(ns, const_cast<char*>("Trelmo")),
                            Ns0(UA_NS0ID_FOLDERTYPE), folder, nullptr, nullptr);
    // Both callbacks run on this thread from within the stack's loop, so the feed, the plan and
    // client writes never overlap. Read_Feed does nothing until a watch exists.
    UA_Server_addRepeatedCallback(server, Feed_Step, this, kFeedIntervalMs, nullptr);
    UA_Server_addRepeatedCallback(server, Plan_Step, this, kPlanIntervalMs, nullptr);

    status = UA_Server_run_startup(server);
    if (status != UA_STATUSCODE_GOOD) {
        UA_Server_delete(server);
        server = nullptr;
        return std::string("cannot listen for OPC UA clients on port ") + std::to_string(settings.Port) +
               ": " + UA_StatusCode_name(status);
    }
    // Shows the meters at once instead of after the first plan interval, and waits for the main
    // thread to do so.
    Follow_Plan();
    return std::nullopt;
}

void OpcUaServer::Impl::Run() {
    while (!stop.load())
        UA_Server_run_iterate(server, true);
    // The stack goes on running for this time so that subscriptions can still deliver the value to
    // clients. It is written once and not counted down.
    UA_UInt32 seconds = kSecondsTillShutdown;
    UA_Variant value;
    UA_Variant_setScalar(&value, &seconds, &UA_TYPES[UA_TYPES_UINT32]);
    UA_Server_writeValue(server, Ns0(UA_NS0ID_SERVER_SERVERSTATUS_SECONDSTILLSHUTDOWN), value);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kSecondsTillShutdown);
    while (std::chrono::steady_clock::now() < until)
        UA_Server_run_iterate(server, true);
    UA_Server_run_shutdown(server);
    // The tags go before the server does; no callback runs after the shutdown above, so their
    // addresses held as node contexts are not used again.
    meters.clear();
    UA_Server_delete(server);
    server = nullptr;
    owner.sessions_ = 0;
    // Set last, because Stop serves the main thread's work only until it sees this and then joins.
    ended = true;
}

void OpcUaServer::Impl::Read_Feed() {
    owner.sessions_ = static_cast<int32_t>(UA_Server_getStatistics(server).ss.currentSessionCount);
    if (!watch)
        return;
    // Fills `changed` with positions in the watch's node list. Follow_Plan builds `watched` in the
    // same order, so the positions are valid there too.
    watch->Refresh(changed);
    if (changed.empty())
        return;
    // A change of "Alarm" changes why the meter's bad tags are bad.
    due.clear();
    for (const std::size_t i : changed) {
        const FeedTag& tag = *watched[i];
        if (tag.plan.tag != tag.alarm_tag)
            due.push_back(i);
        else
            for (std::size_t j = tag.first; j < tag.first + tag.count; ++j)
                due.push_back(j);
    }
    std::sort(due.begin(), due.end());
    due.erase(std::unique(due.begin(), due.end()), due.end());
    // A tag outside the tables keeps this state: bad quality, with no claim that the link is down.
    std::vector<TagState> states(due.size(), TagState{kQualityBad, false});
    {
        // Held only while flags and alarms are copied, so that writing to the stack below does not
        // hold up the writer of the tables. A cell that changes between the refresh and this hold
        // differs from what the watch remembers, so the next feed lists it again.
        const auto lock = context.guard.Read();
        const Tables& tables = context.tables;
        const auto cell = [&](int32_t tag) {
            // A negative tag number becomes a huge index here and fails the bounds test like one
            // past the end.
            const auto t = static_cast<std::size_t>(tag);
            return t < tables.Tags.size() && t < tables.Values.size() ? std::optional(t) : std::nullopt;
        };
        for (std::size_t i = 0; i < due.size(); ++i) {
            const FeedTag& tag = *watched[due[i]];
            if (const auto t = cell(tag.plan.tag))
                states[i].flag = tables.Tags[*t].Quality;
            if (const auto alarm = cell(tag.alarm_tag))
                states[i].no_link = tables.Values[*alarm] == 1.0;
        }
    }
    // The writes below set off On_Write on the request variable. Without this flag the feed's own
    // value would be taken for a client's poll request.
    feeding = true;
    for (std::size_t i = 0; i < due.size(); ++i) {
        FeedTag& tag = *watched[due[i]];
        UA_DataValue value = To_Data_Value(tag.node.Value(), states[i], tag.plan.type);
        UA_Server_writeDataValue(server, UA_NODEID_STRING(ns, const_cast<char*>(tag.item_id.c_str())), value);
        // The write stored a copy, so the value made here still has to be freed.
        UA_DataValue_clear(&value);
    }
    feeding = false;
}

// Brings the tree to the current meter list in three steps: take the plan on the main thread,
// remove meters that are gone, then show new or changed ones. The watch is rebuilt only if the
// tree moved, and monitored items of unchanged meters are not disturbed.
void OpcUaServer::Impl::Follow_Plan() {
    std::vector<MeterPlan> plans;
    bool same = false;
    // The tables are written on the main thread, so reading them there keeps them still. The
    // locals captured by reference are valid because the call waits for the work.
    context.run_on_main([&] {
        const std::shared_ptr<const Catalogue> catalogue = context.catalogue();
        if (!catalogue)
            return;
        PlanKey key = Plan_Key(context.tables, *catalogue);
        // An empty `shown_key` equals no key, so the first call that finds a catalogue always
        // builds the plan.
        same = key == shown_key;
        if (!same) {
            plans = Plan_Meters(context.tables, *catalogue);
            shown_key = std::move(key);
        }
    });
    if (same)
        return;
    std::map<std::string, const MeterPlan*> wanted;
    for (const MeterPlan& plan : plans)
        wanted.emplace(plan.name, &plan);  // a second meter of the same name has no item IDs of its own
    bool moved = false;
    for (auto shown = meters.begin(); shown != meters.end();) {
        if (wanted.contains(shown->first)) {
            ++shown;
            continue;
        }
        // The watch keeps raw pointers to the nodes and their counters, so it has to go before any
        // meter is erased or replaced.
        watch.reset();
        UA_Server_deleteNode(server, UA_NODEID_STRING(ns, const_cast<char*>(shown->first.c_str())), true);
        shown = meters.erase(shown);
        moved = true;
    }
    for (const auto& [name, plan] : wanted) {
        const auto shown = meters.find(name);
        if (shown != meters.end() && shown->second.plan == *plan)
            continue;
        watch.reset();
        // Show erases the old map entry, so `shown` must not be used after this call.
        Show(*plan, shown == meters.end() ? nullptr : &shown->second);
        moved = true;
    }
    // A changed key need not change the plan: a meter still without tag numbers may get other
    // parameters selected. The present watch is then still right.
    if (!moved && watch)
        return;
    watched.clear();
    std::vector<sOPCNode*> nodes;
    // Tags of one meter lie side by side in `watched`, which the range `first`, `count` depends
    // on.
    for (auto& [name, meter] : meters) {
        const std::size_t first = watched.size();
        for (const std::unique_ptr<FeedTag>& tag : meter.tags) {
            tag->first = first;
            tag->count = meter.tags.size();
            watched.push_back(tag.get());
            nodes.push_back(&tag->node);
        }
    }
    // A node whose read failed is left as the DA server leaves it.
    watch = Watch_Tags(context, std::move(nodes),
                       [&clock = context.clock](sOPCNode& node) { Mark_Read_Failed(clock, node); });
    // A new watch lists every node on its first refresh, so this writes a value into all
    // variables, also those just added with their initial one.
    Read_Feed();
}

// A meter shown before keeps its object and the variables a client would see no different, so that
// monitored items on them go on; only those of tags gone or changed are made again.
void OpcUaServer::Impl::Show(const MeterPlan& plan, ShownMeter* before) {
    ShownMeter meter;
    meter.plan = plan;
    // One counter per tag, starting at 0. The array is never resized, since the nodes refer to its
    // elements.
    meter.changes = std::make_unique<std::atomic<uint32_t>[]>(plan.tags.size());
    const UA_NodeId id = UA_NODEID_STRING(ns, const_cast<char*>(plan.name.c_str()));
    // The old tags by name. The loop below takes out each one it meets again, so what remains at
    // the end belongs to tags no longer in the plan.
    std::map<std::string, const FeedTag*> old;
    if (before != nullptr) {
        for (const std::unique_ptr<FeedTag>& tag : before->tags)
            old.emplace(tag->plan.name, tag.get());
    } else {
        UA_ObjectAttributes attributes = UA_ObjectAttributes_default;
        attributes.displayName =
            UA_LOCALIZEDTEXT(const_cast<char*>(""), const_cast<char*>(plan.name.c_str()));
        UA_Server_addObjectNode(server, id, UA_NODEID_NUMERIC(ns, kTrelmoFolder), Ns0(UA_NS0ID_ORGANIZES),
                                UA_QUALIFIEDNAME(ns, const_cast<char*>(plan.name.c_str())),
                                Ns0(UA_NS0ID_BASEOBJECTTYPE), attributes, nullptr, nullptr);
    }
    const auto remove = [&](const FeedTag& tag) {
        UA_Server_deleteNode(server, UA_NODEID_STRING(ns, const_cast<char*>(tag.item_id.c_str())), true);
    };
    for (std::size_t i = 0; i < plan.tags.size(); ++i) {
        const TagPlan& tag_plan = plan.tags[i];
        // Every tag gets a new FeedTag, even when its variable stays, because tag number and
        // counter may differ. The item ID joins meter and tag, as in "Seb3.Opros_DEV".
        auto tag = std::make_unique<FeedTag>(tag_plan, plan.name + "." + tag_plan.name, meter.changes[i]);
        tag->impl = this;
        tag->alarm_tag = plan.tags.front().tag;
        const auto shown = old.find(tag_plan.name);
        if (shown != old.end() && Shown_Alike(shown->second->plan, tag_plan)) {
            // The variable stays but its old FeedTag dies with the old meter below, so the context
            // must move to the new one; otherwise a client write would reach freed memory.
            UA_Server_setNodeContext(server, UA_NODEID_STRING(ns, const_cast<char*>(tag->item_id.c_str())),
                                     tag.get());
        } else {
            // The new variable has the same node ID, so the old one must be deleted before it can
            // be added.
            if (shown != old.end())
                remove(*shown->second);
            Add_Tag(id, *tag);
        }
        if (shown != old.end())
            old.erase(shown);
        meter.tags.push_back(std::move(tag));
    }
    for (const auto& [name, tag] : old)
        remove(*tag);
    // Frees the old meter, which `before` and the pointers in `old` lead into, so this comes after
    // their last use. Erasing is also needed because emplace would keep an existing entry.
    meters.erase(plan.name);
    meters.emplace(plan.name, std::move(meter));
}

void OpcUaServer::Impl::Add_Tag(const UA_NodeId& meter, FeedTag& tag) {
    const TagPlan& plan = tag.plan;
    const UA_NodeId id = UA_NODEID_STRING(ns, const_cast<char*>(tag.item_id.c_str()));
    UA_VariableAttributes attributes = UA_VariableAttributes_default;
    attributes.displayName = UA_LOCALIZEDTEXT(const_cast<char*>(""), const_cast<char*>(plan.name.c_str()));
    attributes.description =
        UA_LOCALIZEDTEXT(const_cast<char*>("ru"), const_cast<char*>(plan.description.c_str()));
    const UA_DataType& type = Ua_Type(plan.type);
    attributes.dataType = type.typeId;
    attributes.valueRank = UA_VALUERANK_SCALAR;
    attributes.accessLevel = UA_ACCESSLEVELMASK_READ | (plan.writable ? UA_ACCESSLEVELMASK_WRITE : 0);
    if (plan.writable)
        attributes.minimumSamplingInterval = kWritableSamplingMs;
    // Gives the variable a value of its type before the first feed. Only the value is taken over;
    // the attributes share its memory, so it is cleared after the node has been added and not
    // earlier.
    UA_DataValue initial = To_Data_Value(sOPCNodeValue{}, TagState{kQualityNotRead, false}, plan.type);
    attributes.value = initial.value;
    // Clients expect engineering units on an AnalogItemType, so only variables with a known unit
    // get that type.
    const UA_NodeId type_definition =
        plan.units.empty() ? Ns0(UA_NS0ID_BASEDATAVARIABLETYPE) : Ns0(UA_NS0ID_ANALOGITEMTYPE);
    const UA_StatusCode added =
        UA_Server_addVariableNode(server, id, meter, Ns0(UA_NS0ID_HASCOMPONENT),
                                  UA_QUALIFIEDNAME(ns, const_cast<char*>(plan.name.c_str())), type_definition,
                                  attributes, &tag, nullptr);
    UA_DataValue_clear(&initial);
    if (added != UA_STATUSCODE_GOOD)
        return;
    if (plan.writable) {
        // Has no read callback: reads return what the feed last stored, and only completed writes
        // are passed on.
        UA_ValueCallback callback{nullptr, On_Write};
        UA_Server_setVariableNode_valueCallback(server, id, callback);
    }
    if (plan.units.empty())
        return;
    UA_EUInformation units;
    UA_EUInformation_init(&units);
    units.namespaceUri = UA_STRING(const_cast<char*>(kUnitsNamespace));
    // A unit without a code, such as "кВАр·ч", gets -1 and is still shown by its text.
    units.unitId = Unit_Id(plan.units);
    units.displayName = UA_LOCALIZEDTEXT(const_cast<char*>("ru"), const_cast<char*>(plan.units.c_str()));
    // Both texts share one borrowed string. Nothing in `units` is allocated here, so it must not
    // be cleared.
    units.description = units.displayName;
    UA_VariableAttributes property = UA_VariableAttributes_default;
    property.displayName = UA_LOCALIZEDTEXT(const_cast<char*>(""), const_cast<char*>("EngineeringUnits"));
    property.dataType = UA_TYPES[UA_TYPES_EUINFORMATION].typeId;
    property.valueRank = UA_VALUERANK_SCALAR;
    UA_Variant_setScalar(&property.value, &units, &UA_TYPES[UA_TYPES_EUINFORMATION]);
    const std::string property_id = tag.item_id + ".EngineeringUnits";
    UA_Server_addVariableNode(server, UA_NODEID_STRING(ns, const_cast<char*>(property_id.c_str())), id,
                              Ns0(UA_NS0ID_HASPROPERTY),
                              UA_QUALIFIEDNAME(0, const_cast<char*>("EngineeringUnits")),
                              Ns0(UA_NS0ID_PROPERTYTYPE), property, nullptr, nullptr);
}

void OpcUaServer::Impl::Write_Request(FeedTag& tag, const UA_DataValue& value) {
    // Besides the feed's own writes, a missing value, an array or a type other than Boolean is
    // ignored without touching the node.
    if (feeding || !value.hasValue || !UA_Variant_hasScalarType(&value.value, &UA_TYPES[UA_TYPES_BOOLEAN]))
        return;
    const bool request = *static_cast<const UA_Boolean*>(value.value.data);
    const platform::Variant written(request);
    // Waits for the main thread to route the request. Passed as VT_BOOL, true asks for a poll,
    // while false withdraws it but leaves the call marks of the telephone groups as they are.
    WriteTag(context, tag.node, written.get(), platform::VT_BOOL);
}

OpcUaServer::OpcUaServer(TagContext context, std::function<void()> serve_main,
                         std::filesystem::path program_dir)
    : impl_(
          std::make_unique<Impl>(*this, std::move(context), std::move(serve_main), std::move(program_dir))) {}

OpcUaServer::~OpcUaServer() {
    // The thread uses `impl_` and this object, so it must have been joined before either is
    // destroyed.
    Stop();
}

void OpcUaServer::Start() {
    Start(Load_OpcUa_Settings((impl_->program_dir / kSettingsFileName).string()));
}

void OpcUaServer::Start(const OpcUaSettings& settings) {
    // The setting is tested first, so a disabled server leaves `running_` false and Stop returns
    // at once. A second Start while one is in force does nothing.
    if (!settings.Enabled || running_.exchange(true))
        return;
    impl_->stop = false;
    impl_->ended = false;
    // The settings are captured by copy because the thread may still need them after the caller's
    // object is gone.
    impl_->thread = std::thread([this, settings] {
        if (const std::optional<std::string> problem = impl_->Configure(settings)) {
            std::cerr << "trelmo: " << *problem << std::endl;
            platform::AppendLogLine((impl_->program_dir / kOpcUaLogFileName).string(), *problem);
            // Needed on this path too: Stop loops until `ended` is set, even if the server never
            // came up.
            impl_->ended = true;
            return;
        }
        serving_ = true;
        impl_->Run();
        serving_ = false;
    });
}

void OpcUaServer::Stop() {
    // Only the first call after a start goes on, so an explicit Stop followed by the destructor's
    // joins the thread once.
    if (!running_.exchange(false))
        return;
    impl_->stop = true;
    // The server's thread may be waiting for the main thread (a write, the meter list).
    while (!impl_->ended.load()) {
        // Runs work the server thread is waiting for in run_on_main. Joining straight away could
        // leave each thread waiting for the other.
        impl_->serve_main();
        std::this_thread::sleep_for(kStopWaitStep);
    }
    impl_->thread.join();
}

}  // namespace trelmo
