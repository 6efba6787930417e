// A client that vanishes mid-session: it opens a session, subscribes to ITEM, says "subscribed"
// at the first notification and then waits, the session open, until it is killed.
// Usage: node vanishing_client.js URL ITEM
"use strict";
const {
    OPCUAClient, AttributeIds, TimestampsToReturn, ClientSubscription, ClientMonitoredItem,
} = require("node-opcua-client");

const [url, itemId] = process.argv.slice(2);

(async () => {
    const client = OPCUAClient.create({ endpointMustExist: false, connectionStrategy: { maxRetry: 0 } });
    await client.connect(url);
    const session = await client.createSession();
    const ns = (await session.readNamespaceArray()).indexOf("urn:trelmo:meters");
    const subscription = ClientSubscription.create(session, {
        requestedPublishingInterval: 100, requestedMaxKeepAliveCount: 20, requestedLifetimeCount: 600,
        publishingEnabled: true,
    });
    const item = ClientMonitoredItem.create(subscription,
        { nodeId: `ns=${ns};s=${itemId}`, attributeId: AttributeIds.Value },
        { samplingInterval: 100, discardOldest: true, queueSize: 10 }, TimestampsToReturn.Both);
    item.once("changed", () => process.stdout.write("subscribed\n"));
    setInterval(() => {}, 1000);
})().catch((error) => {
    process.stdout.write("error " + String(error && error.message || error) + "\n");
    process.exit(1);
});
