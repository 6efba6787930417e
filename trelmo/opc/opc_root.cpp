#include "trelmo/opc/opc_root.h"

namespace trelmo {

sOPCNode& sOPC::Append(int32_t NodeType, int32_t Parent, int32_t Ident, const std::string& name) {
    auto node = std::make_unique<sOPCNode>();
    node->NodeType = NodeType;
    node->Parent = Parent;
    node->Ident = Ident;
    node->stItemDataID = name;
    FNodes.push_back(std::move(node));
    return *FNodes.back();
}

void sOPC::AddBranch(int32_t Parent, int32_t Ident, const std::string& stItemID) {
    Append(kNodeBranch, Parent, Ident, stItemID);
}

void sOPC::AddLeaf(int32_t Parent, int32_t Ident, const std::string& stItemID, platform::VARTYPE vtDataType,
                   platform::DWORD dwAccessRights) {
    sOPCNode& leaf = Append(kNodeLeaf, Parent, Ident, stItemID);
    leaf.vtCanonicalDataType = vtDataType;
    leaf.dwAccessRights = dwAccessRights;
}

void sOPC::AddProperty(int32_t Parent, platform::DWORD dwPropertyID, const std::string& stItemID,
                       const std::string& stDescription, platform::VARTYPE vtDataType,
                       const platform::Variant& vPropertyData) {
    sOPCNode& property = Append(kNodeProperty, Parent, -1, stItemID);
    property.dwPropertyID = dwPropertyID;
    property.stDescription = stDescription;
    property.vtPropertyDataType = vtDataType;
    property.vPropertyData = vPropertyData;
}

void sOPC::AddPlaceholderLeaf(const std::string& name) {
    AddLeaf(0, 1, name, platform::VT_I4, platform::OPC_READABLE | platform::OPC_WRITEABLE);
}

void sOPC::InitAddressSpace() {
    // Held for the whole build: a second client waits here until the tree is finished.
    const std::lock_guard lock(build_lock_);
    if (FAddressSpaceInit)
        return;
    FAddressSpaceInit = true;
    if (!OnInitAddressSpace) {
        AddPlaceholderLeaf("No address space defined!");
    } else {
        // Whatever the handler added before failing stays; clients see that it failed.
        try {
            OnInitAddressSpace();
        } catch (...) {
            AddPlaceholderLeaf("No address space defined (Exception)!");
        }
    }
    MakeItemIDs();
}

bool sOPC::AddressSpaceInit() const {
    const std::lock_guard lock(build_lock_);
    return FAddressSpaceInit;
}

void sOPC::MakeItemIDs() {
    for (const auto& node : FNodes) {
        std::string id = node->stItemDataID;
        // Bounded by the node count, so a parent cycle cannot loop for ever.
        int32_t parent = node->Parent;
        for (std::size_t depth = 0; depth < FNodes.size(); ++depth) {
            const int32_t index = GetIndexOfNode(parent);
            if (index < 0)
                break;
            const sOPCNode& ancestor = *FNodes[static_cast<std::size_t>(index)];
            id = ancestor.stItemDataID + "." + id;
            parent = ancestor.Parent;
        }
        node->stItemID = std::move(id);
    }
}

sOPCNode* sOPC::GetOPCNode(const std::string& stItemID, int32_t Ident) const {
    for (const auto& node : FNodes)
        if (Ident == -1 ? node->stItemID == stItemID : node->Ident == Ident)
            return node.get();
    return nullptr;
}

int32_t sOPC::GetIndexOfNode(int32_t Ident) const {
    for (std::size_t i = 0; i < FNodes.size(); ++i)
        if (FNodes[i]->NodeType != kNodeProperty && FNodes[i]->Ident == Ident)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t sOPC::GetIndexOfstItemID(const std::string& stItemID) const {
    for (std::size_t i = 0; i < FNodes.size(); ++i)
        if (FNodes[i]->NodeType != kNodeProperty && FNodes[i]->stItemID == stItemID)
            return static_cast<int32_t>(i);
    return -1;
}

void sOPC::ItemRead(sOPCNode& node, const std::string& access_path, platform::VARTYPE requested_type) {
    if (!OnRead)
        return;
    try {
        OnRead(node, access_path, requested_type);
    } catch (...) {
        // A read never fails towards the client; the item shows it as out of service.
        const double now = clock_.NowLocal();
        node.WithValue([now](sOPCNodeValue& value) {
            value.CurrentValue.Clear();
            value.LastUpdate = now;
            value.Quality = platform::OPC_QUALITY_OUT_OF_SERVICE;
        });
    }
}

void sOPC::ItemWrite(sOPCNode& node, const platform::VARIANT& value, const std::string& access_path,
                     platform::VARTYPE requested_type) {
    if (!OnWrite)
        return;
    try {
        OnWrite(node, value, access_path, requested_type);
    } catch (...) {
        // Clients are told every write succeeded; a failed one just has no effect.
    }
}

}  // namespace trelmo
