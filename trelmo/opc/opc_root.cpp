/*
 * Builds the tree of nodes once, then routes reads, writes and watches to the handlers set on the
 * root. InitAddressSpace runs the building handler, derives the item IDs and fills the lookup
 * maps; the lookups take no lock, so they must wait until that is done. A failing read handler
 * shows up as a mark on the node and a failing write handler not at all. Servers are listed under
 * a lock of their own, and Start opens the gate at which Wait_For_Start waits.
 */
#include "trelmo/opc/opc_root.h"

#include <algorithm>

#include "trelmo/opc/data_access.h"
#include "trelmo/opc/tag_cell.h"

namespace trelmo {
namespace {

// Without a watch handler: every refresh reads every node.
class ReadingWatch final : public NodeWatch {
  public:
    ReadingWatch(sOPC& root, std::vector<sOPCNode*> nodes)
        : root_(root), nodes_(std::move(nodes)), seen_(nodes_.size()) {}

    void Refresh(std::vector<std::size_t>& changed) override {
        root_.ItemsRead(nodes_);
        changed.clear();
        for (std::size_t i = 0; i < nodes_.size(); ++i) {
            // The acquire pairs with the release store in sOPCNode::Change. A count that went from
            // 4 to 6 lists the node once; a change after this load is found by the next refresh.
            const uint32_t count = nodes_[i]->Changes().load(std::memory_order_acquire);
            if (first_ || count != seen_[i])
                changed.push_back(i);
            seen_[i] = count;
        }
        first_ = false;
    }

    // The handler's reads lock the nodes on their own; the changed ones are locked again here.
    void Refresh(std::vector<std::size_t>& changed, NodeReader& reader) override {
        Refresh(changed);
        // Opened only after the reads, as a handler would block on a lock held here. A value that
        // changed since its count was loaded is taken as it is now and listed again next time.
        NodeLocks locks;
        for (const std::size_t i : changed)
            nodes_[i]->WithValue(locks, [&](sOPCNodeValue& value) { reader.Take(i, value); });
    }

  private:
    sOPC& root_;
    const std::vector<sOPCNode*> nodes_;
    std::vector<uint32_t> seen_;
    // Needed because seen_ starts at 0, as the counts do: an unchanged node would otherwise be
    // missing from the first list.
    bool first_ = true;
};

}  // namespace

// The node keeps a reference to its counter, so change_counts_ must not move its elements as it
// grows. FNodes holds pointers, so the returned reference outlasts later additions.
sOPCNode& sOPC::Append(int32_t NodeType, int32_t Parent, int32_t Ident, const std::string& name) {
    auto node = std::make_unique<sOPCNode>(change_counts_.emplace_back(0u), value_lock_);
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
    // With Ident -1 and no entry in index_of_ident_, a property can have a parent but cannot be
    // one.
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
    // Set before the handler runs, so a failed build is not tried again; build_lock_ hides the
    // flag from other threads until the IDs are made.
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

void sOPC::Index_Nodes() {
    for (std::size_t i = 0; i < FNodes.size(); ++i) {
        const sOPCNode& node = *FNodes[i];
        // emplace keeps the first entry, so a repeated item ID finds the node added first.
        // Properties are found by GetOPCNode but get no index.
        node_of_item_id_.emplace(node.stItemID, FNodes[i].get());
        if (node.NodeType != kNodeProperty)
            index_of_item_id_.emplace(node.stItemID, static_cast<int32_t>(i));
    }
}

bool sOPC::AddressSpaceInit() const {
    const std::lock_guard lock(build_lock_);
    return FAddressSpaceInit;
}

void sOPC::MakeItemIDs() {
    // Idents are complete before the IDs are made: the walk up to the root looks them up.
    for (std::size_t i = 0; i < FNodes.size(); ++i)
        if (FNodes[i]->NodeType != kNodeProperty)
            index_of_ident_.emplace(FNodes[i]->Ident, static_cast<int32_t>(i));
    for (const auto& node : FNodes) {
        std::string id = node->stItemDataID;
        // Bounded by the node count, so a parent cycle cannot loop for ever.
        int32_t parent = node->Parent;
        // Prefixes one ancestor a round: leaf Temp under Boiler under Plant grows to Boiler.Temp,
        // then Plant.Boiler.Temp, and stops where no node has the parent's Ident. Using the
        // ancestors' stItemDataID makes the order of the nodes irrelevant.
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
    Index_Nodes();
}

sOPCNode* sOPC::GetOPCNode(const std::string& stItemID, int32_t Ident) const {
    if (Ident == -1) {
        const auto found = node_of_item_id_.find(stItemID);
        return found == node_of_item_id_.end() ? nullptr : found->second;
    }
    for (const auto& node : FNodes)
        if (node->Ident == Ident)
            return node.get();
    return nullptr;
}

int32_t sOPC::GetIndexOfNode(int32_t Ident) const {
    const auto found = index_of_ident_.find(Ident);
    return found == index_of_ident_.end() ? -1 : found->second;
}

int32_t sOPC::GetIndexOfstItemID(const std::string& stItemID) const {
    const auto found = index_of_item_id_.find(stItemID);
    return found == index_of_item_id_.end() ? -1 : found->second;
}

void sOPC::ItemRead(sOPCNode& node, const std::string& access_path, platform::VARTYPE requested_type) {
    if (!OnRead)
        return;
    try {
        OnRead(node, access_path, requested_type);
    } catch (...) {
        Mark_Read_Failed(node);
    }
}

// The qualified name reaches the free function; unqualified, it would mean this member.
void sOPC::Mark_Read_Failed(sOPCNode& node) {
    // A read never fails towards the client; the item shows it as out of service.
    trelmo::Mark_Read_Failed(clock_, node);
}

void sOPC::ItemsRead(std::span<sOPCNode* const> nodes) {
    if (!OnReadMany) {
        for (sOPCNode* node : nodes)
            ItemRead(*node, {}, platform::VT_EMPTY);
        return;
    }
    try {
        OnReadMany(nodes, [this](sOPCNode& node) { Mark_Read_Failed(node); });
    } catch (...) {
        // An exception does not tell which nodes the handler got to, so all are marked, even those
        // already read. For a single failure the handler calls the function it was given.
        for (sOPCNode* node : nodes)
            Mark_Read_Failed(*node);
    }
}

// The watch can hold on to this root, so it must not be used after the root is gone. Unlike with
// reads, an exception from OnWatch reaches the caller.
std::unique_ptr<NodeWatch> sOPC::Watch(std::vector<sOPCNode*> nodes) {
    if (!OnWatch)
        return std::make_unique<ReadingWatch>(*this, std::move(nodes));
    return OnWatch(std::move(nodes), [this](sOPCNode& node) { Mark_Read_Failed(node); });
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

void sOPC::Start() {
    {
        // Setting the flag under the lock keeps a waiter from missing the signal between its test
        // and its sleep.
        const std::lock_guard lock(start_mutex_);
        FCanStart = true;
    }
    started_.notify_all();
}

void sOPC::Wait_For_Start() const {
    std::unique_lock lock(start_mutex_);
    started_.wait(lock, [this] { return FCanStart; });
}

// Stores a bare pointer without a reference, so a server has to be removed before it is destroyed.
void sOPC::AddDataAccessServer(sOPCDataAccess& server) {
    const std::lock_guard lock(FCS);
    FDataAccessServers.push_back(&server);
}

void sOPC::RemoveDataAccessServer(sOPCDataAccess& server) {
    const std::lock_guard lock(FCS);
    std::erase(FDataAccessServers, &server);
}

int sOPC::GetServerCount() const {
    const std::lock_guard lock(FCS);
    return static_cast<int>(FDataAccessServers.size());
}

int sOPC::GetGroupCount() const {
    // A server leaves the list before anything of it is torn down, so counting under FCS is safe.
    const std::lock_guard lock(FCS);
    int count = 0;
    for (sOPCDataAccess* server : FDataAccessServers)
        count += server->GroupCount(false) + server->GroupCount(true);
    return count;
}

void sOPC::ShutDown() {
    std::vector<platform::ComPtr<sOPCDataAccess>> servers;
    {
        const std::lock_guard lock(FCS);
        // References are taken under FCS but the servers are called without it, so one that
        // removes itself meanwhile does not deadlock. A server that refuses TryAddRef is skipped.
        for (sOPCDataAccess* server : FDataAccessServers)
            if (server->TryAddRef())
                servers.push_back(platform::ComPtr<sOPCDataAccess>::Adopt(server));
    }
    for (const auto& server : servers)
        server->ShutDown();
}

}  // namespace trelmo
