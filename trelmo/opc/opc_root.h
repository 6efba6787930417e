#pragma once
// The server root: owns the address space (every node, in the order added; the tree is each node
// naming its parent's Ident) and the handlers the program binds at start-up.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/com/variant.h"
#include "trelmo/opc/node_watch.h"
#include "trelmo/opc/opc_node.h"

namespace trelmo {

class sOPCDataAccess;

class sOPC {
  public:
    using BuildHandler = std::function<void()>;
    using ReadHandler =
        std::function<void(sOPCNode& node, const std::string& access_path, platform::VARTYPE requested_type)>;
    // Reads many nodes at once for a handler that ignores access path and requested type; calls
    // `failed` for each node whose read failed.
    using ReadManyHandler =
        std::function<void(std::span<sOPCNode* const> nodes, const std::function<void(sOPCNode&)>& failed)>;
    // Makes a watch over the nodes for a handler that ignores access path and requested type; the
    // watch calls `failed` for each node whose read failed.
    using WatchHandler = std::function<std::unique_ptr<NodeWatch>(
        std::vector<sOPCNode*> nodes, const std::function<void(sOPCNode&)>& failed)>;
    using WriteHandler =
        std::function<void(sOPCNode& node, const platform::VARIANT& value, const std::string& access_path,
                           platform::VARTYPE requested_type)>;

    // The clock stamps nodes whose read failed; it must outlive the root.
    explicit sOPC(platform::TimeSource& clock) : clock_(clock) {}
    sOPC(const sOPC&) = delete;
    sOPC& operator=(const sOPC&) = delete;

    std::string FServerName = "Trelmo.OPCServer";
    std::string FServerDescription = "OPC Server for Trelmo";
    // Bound once at start-up, before any client connects.
    ReadHandler OnRead;
    ReadManyHandler OnReadMany;  // optional: without it ItemsRead reads node by node
    WatchHandler OnWatch;        // optional: without it a watch reads every node each time
    WriteHandler OnWrite;
    BuildHandler OnInitAddressSpace;

    // The tree building adds to; call only from the build handler.
    void AddBranch(int32_t Parent, int32_t Ident, const std::string& stItemID);
    void AddLeaf(int32_t Parent, int32_t Ident, const std::string& stItemID, platform::VARTYPE vtDataType,
                 platform::DWORD dwAccessRights);
    void AddProperty(int32_t Parent, platform::DWORD dwPropertyID, const std::string& stItemID,
                     const std::string& stDescription, platform::VARTYPE vtDataType,
                     const platform::Variant& vPropertyData);

    // Builds the tree on the first call. A call made while another is building waits for it, so
    // every caller returns with the finished tree.
    void InitAddressSpace();
    bool AddressSpaceInit() const;

    // With Ident -1 the first node whose item ID is exactly stItemID, else the first with that Ident.
    // The item ID and branch/leaf lookups answer from an index once the tree is built.
    sOPCNode* GetOPCNode(const std::string& stItemID, int32_t Ident) const;
    // Indexes of the first branch or leaf with that Ident or item ID; -1 when none.
    int32_t GetIndexOfNode(int32_t Ident) const;
    int32_t GetIndexOfstItemID(const std::string& stItemID) const;
    // Read-only once built: any thread may walk it without a lock.
    const std::vector<std::unique_ptr<sOPCNode>>& Nodes() const { return FNodes; }

    // Program start-up is complete (`Start`): clients held in their initialisation go on.
    void Start();
    void Wait_For_Start() const;

    // The connected clients' server objects, registered from the end of their initialisation to the
    // start of their destruction.
    void AddDataAccessServer(sOPCDataAccess& server);
    void RemoveDataAccessServer(sOPCDataAccess& server);
    int GetServerCount() const;
    // Private and public groups of every client.
    int GetGroupCount() const;
    // Asks every connected client to disconnect; no lock is held while a client is called.
    void ShutDown();

    // Call the handlers. A failing read leaves the node empty, stamped now, with quality 28; a
    // failing write is swallowed and counts as done, as clients are told.
    void ItemRead(sOPCNode& node, const std::string& access_path, platform::VARTYPE requested_type);
    // ItemRead of every node, in one call of the batch handler when one is bound (the subscription
    // passes over thousands of items use it).
    void ItemsRead(std::span<sOPCNode* const> nodes);
    // A watch whose refreshes are ItemsRead of the nodes, as cheap as the bound handler makes it.
    std::unique_ptr<NodeWatch> Watch(std::vector<sOPCNode*> nodes);
    void ItemWrite(sOPCNode& node, const platform::VARIANT& value, const std::string& access_path,
                   platform::VARTYPE requested_type);

  private:
    sOPCNode& Append(int32_t NodeType, int32_t Parent, int32_t Ident, const std::string& name);
    void AddPlaceholderLeaf(const std::string& name);
    void Mark_Read_Failed(sOPCNode& node);
    void MakeItemIDs();
    // The lookups by item ID, made once the IDs are: first matches, as a walk of the array in order
    // would find them.
    void Index_Nodes();

    platform::TimeSource& clock_;
    mutable std::mutex start_mutex_;
    mutable std::condition_variable started_;
    bool FCanStart = false;  // guarded by start_mutex_
    mutable std::mutex FCS;
    std::vector<sOPCDataAccess*> FDataAccessServers;  // guarded by FCS
    mutable std::mutex build_lock_;
    bool FAddressSpaceInit = false;
    std::deque<std::atomic<uint32_t>> change_counts_;  // one per node, side by side
    std::mutex value_lock_;                            // of every node's value fields
    std::vector<std::unique_ptr<sOPCNode>> FNodes;
    std::unordered_map<int32_t, int32_t> index_of_ident_;         // branches and leaves
    std::unordered_map<std::string, int32_t> index_of_item_id_;   // branches and leaves
    std::unordered_map<std::string, sOPCNode*> node_of_item_id_;  // any node
};

}  // namespace trelmo
