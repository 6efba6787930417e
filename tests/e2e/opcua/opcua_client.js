// An independent OPC UA client (node-opcua) walking through what a SCADA system does with trelmo.
// Usage: node opcua_client.js URL TRELMO_DIR CLIENT_DIR USER PASSWORD
// It prints one line per finding; the test that starts it judges them. Moving a certificate from
// rejected/ to trusted/ is the operator's step, done here between the two secure attempts.
"use strict";
const fs = require("fs");
const path = require("path");
const {
    OPCUAClient, MessageSecurityMode, SecurityPolicy, AttributeIds, TimestampsToReturn,
    ClientSubscription, ClientMonitoredItem, DataType, UserTokenType,
} = require("node-opcua-client");
const { OPCUACertificateManager } = require("node-opcua-certificate-manager");

const [url, trelmoDir, clientDir, user, password] = process.argv.slice(2);
const patience = 20000;

function say(...words) {
    process.stdout.write(words.join(" ") + "\n");
}

function withTimeout(promise, what) {
    return Promise.race([promise, new Promise((_, reject) =>
        setTimeout(() => reject(new Error("timed out: " + what)), patience))]);
}

function makeClient(mode) {
    const certificateManager = new OPCUACertificateManager({
        rootFolder: path.join(clientDir, "pki"),
        automaticallyAcceptUnknownCertificate: true,
    });
    return OPCUAClient.create({
        applicationName: "TrelmoE2eClient",
        applicationUri: "urn:trelmo:e2e:client",
        securityMode: mode,
        securityPolicy: mode === MessageSecurityMode.None ? SecurityPolicy.None : SecurityPolicy.Basic256Sha256,
        endpointMustExist: false,
        connectionStrategy: { maxRetry: 0, initialDelay: 100, maxDelay: 200 },
        // Its own certificate, made at the first connection, lives there too.
        clientCertificateManager: certificateManager,
    });
}

async function anonymous() {
    const client = makeClient(MessageSecurityMode.None);
    await client.connect(url);
    const session = await client.createSession();
    const ns = (await session.readNamespaceArray()).indexOf("urn:trelmo:meters");
    say("namespace", ns);
    const folder = await session.browse(`ns=${ns};i=1`);
    const tags = [];
    for (const meter of folder.references) {
        say("meter", meter.browseName.name, meter.nodeId.toString());
        const children = await session.browse(meter.nodeId.toString());
        for (const tag of children.references) {
            say("tag", tag.nodeId.toString(), tag.browseName.name, tag.typeDefinition.toString());
            tags.push(tag.nodeId.toString());
        }
    }
    for (const id of tags) {
        const value = await session.read({ nodeId: id, attributeId: AttributeIds.Value }, TimestampsToReturn.Both);
        const type = await session.read({ nodeId: id, attributeId: AttributeIds.DataType });
        const shown = value.value.value instanceof Date ? value.value.value.toISOString() : String(value.value.value);
        say("value", id, value.statusCode.name, DataType[value.value.dataType], type.value.value.toString(),
            value.sourceTimestamp ? "source" : "nosource", value.serverTimestamp ? "server" : "noserver", shown);
    }
    const unknown = await session.read({ nodeId: `ns=${ns};s=NoSuchMeter.Psum`, attributeId: AttributeIds.Value });
    say("unknown", unknown.statusCode.name);

    // A subscription sees the automatic meter's last poll time move.
    const watched = tags.find((id) => id.endsWith("Date_Last_opros"));
    const subscription = ClientSubscription.create(session, {
        requestedPublishingInterval: 100, requestedMaxKeepAliveCount: 20, requestedLifetimeCount: 600,
        publishingEnabled: true,
    });
    const item = ClientMonitoredItem.create(subscription, { nodeId: watched, attributeId: AttributeIds.Value },
        { samplingInterval: 100, discardOldest: true, queueSize: 10 }, TimestampsToReturn.Both);
    await withTimeout(new Promise((resolve) => {
        const seen = [];
        item.on("changed", (value) => {
            seen.push(value.value.value);
            if (seen.length === 2) {
                say("change", watched, seen[0].toISOString(), seen[1].toISOString());
                resolve();
            }
        });
    }), "a change of " + watched);
    await subscription.terminate();

    const request = tags.find((id) => id.endsWith("OnRequest.Opros_DEV"));
    const refused = await session.write({
        nodeId: request, attributeId: AttributeIds.Value, value: { value: { dataType: DataType.Boolean, value: true } },
    });
    say("anonymous-write", refused.name);
    await session.close();
    await client.disconnect();
    return { ns, request };
}

async function secureSession(mode) {
    const client = makeClient(mode);
    await client.connect(url);
    try {
        const session = await client.createSession({ type: UserTokenType.UserName, userName: user, password });
        return { client, session };
    } catch (error) {
        await client.disconnect();
        throw error;
    }
}

async function asUser(request) {
    try {
        await secureSession(MessageSecurityMode.SignAndEncrypt);
        say("untrusted-accepted");
    } catch (error) {
        say("untrusted-refused");
    }
    const rejected = path.join(trelmoDir, "pki", "rejected");
    const moved = fs.readdirSync(rejected);
    for (const name of moved)
        fs.renameSync(path.join(rejected, name), path.join(trelmoDir, "pki", "trusted", name));
    say("moved", moved.length);

    try {
        const { client, session } = await secureSession(MessageSecurityMode.Sign);
        say("sign-user-accepted");
        await session.close();
        await client.disconnect();
    } catch (error) {
        say("sign-user-refused");
    }

    const { client, session } = await secureSession(MessageSecurityMode.SignAndEncrypt);
    say("user-session");
    const written = await session.write({
        nodeId: request, attributeId: AttributeIds.Value, value: { value: { dataType: DataType.Boolean, value: true } },
    });
    say("user-write", written.name);

    // Stays until the server shuts down, watching its state.
    const subscription = ClientSubscription.create(session, {
        requestedPublishingInterval: 100, requestedMaxKeepAliveCount: 10, requestedLifetimeCount: 600,
        publishingEnabled: true,
    });
    const state = ClientMonitoredItem.create(subscription, { nodeId: "ns=0;i=2259", attributeId: AttributeIds.Value },
        { samplingInterval: 100, queueSize: 1 }, TimestampsToReturn.Both);
    let reported = false;
    state.on("changed", async (value) => {
        if (value.value.value === 0) {
            say("ready-for-stop");
        } else if (!reported) {
            reported = true;
            const seconds = await session.read({ nodeId: "ns=0;i=2992", attributeId: AttributeIds.Value })
                .catch(() => null);
            say("shutdown-state", value.value.value, seconds ? seconds.value.value : "unread");
        }
    });
    await withTimeout(new Promise((resolve) => {
        client.on("close", resolve);
        client.on("connection_lost", resolve);
        session.on("session_closed", resolve);
    }), "the server's shutdown");
    say("closed");
    await client.disconnect().catch(() => {});
}

(async () => {
    const { request } = await anonymous();
    await asUser(request);
    process.exit(0);
})().catch((error) => {
    say("error", JSON.stringify(String(error && error.message || error)));
    process.exit(1);
});
