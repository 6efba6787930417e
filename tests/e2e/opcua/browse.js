// Lists a server's endpoints and browses Objects/Trelmo with values, status and units, as any
// OPC UA client would show them (the README's transcript).
// Usage: NODE_PATH=build/tests/e2e/opcua/client/node_modules node browse.js URL
"use strict";
const { OPCUAClient, AttributeIds, DataType } = require("node-opcua-client");

const modes = ["", "None", "Sign", "SignAndEncrypt"];
const tokens = ["Anonymous", "UserName", "Certificate", "IssuedToken"];

(async () => {
    const client = OPCUAClient.create({ endpointMustExist: false, connectionStrategy: { maxRetry: 0 } });
    await client.connect(process.argv[2]);
    for (const e of await client.getEndpoints())
        console.log("endpoint", e.endpointUrl, e.securityPolicyUri.split("#")[1], modes[e.securityMode],
            e.userIdentityTokens.map((t) => tokens[t.tokenType]).join(","));
    const session = await client.createSession();
    const ns = (await session.readNamespaceArray()).indexOf("urn:trelmo:meters");
    console.log(`Objects/Trelmo  (ns=${ns} is urn:trelmo:meters)`);
    for (const meter of (await session.browse(`ns=${ns};i=1`)).references) {
        console.log("  " + meter.browseName.name);
        for (const tag of (await session.browse(meter.nodeId.toString())).references) {
            const v = await session.read({ nodeId: tag.nodeId, attributeId: AttributeIds.Value });
            const eu = await session.read({
                nodeId: tag.nodeId.toString() + ".EngineeringUnits", attributeId: AttributeIds.Value,
            });
            const units = eu.statusCode.isGood() ? " " + eu.value.value.displayName.text : "";
            const shown = v.value.value instanceof Date ? v.value.value.toISOString() : String(v.value.value);
            console.log(`    ${tag.nodeId.toString().padEnd(30)} ${DataType[v.value.dataType].padEnd(8)} ` +
                `${v.statusCode.name.padEnd(24)} ${shown}${units}`);
        }
    }
    await session.close();
    await client.disconnect();
})().catch((error) => {
    console.error(String(error && error.message || error));
    process.exit(1);
});
