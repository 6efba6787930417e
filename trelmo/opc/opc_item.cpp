/*
 * Joins a client's settings for an item to a node that items of several groups can share. Reads
 * and writes go through the root's handlers, which change the node; the item then copies what it
 * needs out of the node under its lock and keeps the quality as its own. GetOPCItemState builds on
 * Read, while After_Device_Read finishes a device read that was run for many nodes at once.
 */
#include "trelmo/opc/opc_item.h"

#include <cstring>
#include <utility>

#include "platform/com/bstr.h"
#include "platform/com/task_allocator.h"

namespace trelmo {

using platform::OPC_QUALITY_OUT_OF_SERVICE;

// FQuality is initialized from the parameter because it is declared before FOPCNode, which is not
// yet bound at that point.
sOPCItem::sOPCItem(sOPC& root, sOPCNode& node) : FQuality(node.Quality()), FOPCNode(node), root_(root) {
    ++FOPCNode.Instance;
}

sOPCItem::~sOPCItem() {
    --FOPCNode.Instance;
}

// dest keeps its own server handle and must already have been made on the same node, as its node
// reference cannot be rebound.
void sOPCItem::Copy(sOPCItem& dest) const {
    dest.stAccessPath = stAccessPath;
    dest.bActive = bActive.load();
    dest.hClient = hClient.load();
    dest.vtRequestedDataType = vtRequestedDataType.load();
    dest.FQuality = FQuality.load();
}

ItemValue sOPCItem::After_Device_Read() {
    ItemValue result = FOPCNode.WithValue([](sOPCNodeValue& node) {
        node.InitCurrent = true;
        return ItemValue{node.CurrentValue, node.Quality, node.LastUpdate};
    });
    FQuality.store(result.quality, std::memory_order_relaxed);
    return result;
}

ItemValue sOPCItem::Read(platform::OPCDATASOURCE DataSource) {
    // A cache read of a node read before takes one step under the node's lock.
    ItemValue result;
    const bool first_read = FOPCNode.WithValue([&](sOPCNodeValue& node) {
        const bool first = !std::exchange(node.InitCurrent, true);
        if (!first && DataSource != platform::OPC_DS_DEVICE)
            result = ItemValue{node.CurrentValue, node.Quality, node.LastUpdate};
        return first;
    });
    if (first_read)
        DataSource = platform::OPC_DS_DEVICE;
    if (DataSource == platform::OPC_DS_DEVICE) {
        // Called with no node lock held, since a handler needs that lock to store its result
        // through Change.
        root_.ItemRead(FOPCNode, stAccessPath, vtRequestedDataType);
        result = FOPCNode.WithValue([](const sOPCNodeValue& node) {
            return ItemValue{node.CurrentValue, node.Quality, node.LastUpdate};
        });
    }
    // DataSource may have been switched to device above: an inactive item's first cache read of an
    // unread node reports the node's quality, the next one out of service.
    if (DataSource == platform::OPC_DS_CACHE && !bActive)
        FQuality = OPC_QUALITY_OUT_OF_SERVICE;
    else if (DataSource == platform::OPC_DS_CACHE || DataSource == platform::OPC_DS_DEVICE)
        FQuality = result.quality;
    result.quality = FQuality;
    return result;
}

void sOPCItem::Write(const platform::VARIANT& value) {
    root_.ItemWrite(FOPCNode, value, stAccessPath, vtRequestedDataType);
    FQuality = FOPCNode.Quality();
}

bool sOPCItem::GetOPCItemState(platform::OPCDATASOURCE DataSource, platform::OPCITEMSTATE& state) {
    state.hClient = hClient;
    if (DataSource != platform::OPC_DS_DEVICE && !bActive) {
        state.wQuality = OPC_QUALITY_OUT_OF_SERVICE;
        return true;
    }
    const ItemValue read = Read(DataSource);
    if (platform::FAILED(read.value.CopyTo(&state.vDataValue))) {
        std::memset(&state, 0, sizeof state);
        return false;
    }
    state.wQuality = read.quality;
    state.ftTimeStamp = platform::LocalOleDateToUtcFileTime(read.LastUpdate);
    return true;
}

bool sOPCItem::GetOPCItemAttributes(platform::OPCITEMATTRIBUTES& attributes) const {
    attributes.szAccessPath = platform::CoTaskStrDupUtf8(stAccessPath);
    attributes.szItemID = platform::CoTaskStrDupUtf8(FOPCNode.stItemID);
    // vEUInfo is copied last, so on failure only the strings need freeing; the memset then removes
    // the freed pointers from what the caller sees.
    if (attributes.szAccessPath == nullptr || attributes.szItemID == nullptr ||
        platform::FAILED(FOPCNode.vEUInfo.CopyTo(&attributes.vEUInfo))) {
        platform::CoTaskMemFree(attributes.szAccessPath);
        platform::CoTaskMemFree(attributes.szItemID);
        std::memset(&attributes, 0, sizeof attributes);
        return false;
    }
    attributes.bActive = bActive ? -1 : 0;
    attributes.hClient = hClient;
    attributes.hServer = ServerHandle();
    attributes.dwAccessRights = FOPCNode.dwAccessRights;
    attributes.vtRequestedDataType = vtRequestedDataType;
    attributes.vtCanonicalDataType = FOPCNode.vtCanonicalDataType;
    attributes.dwEUType = FOPCNode.dwEUType;
    return true;
}

// Any type is accepted; it reaches the handlers with the item's next device read or write.
bool sOPCItem::SetRequestedDataType(platform::VARTYPE type) {
    vtRequestedDataType = type;
    return true;
}

}  // namespace trelmo
