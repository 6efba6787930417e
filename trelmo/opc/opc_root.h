#pragma once
// The server root: owns the address space (every node, in the order added; the tree is each node
// naming its parent's Ident) and the handlers the program binds at start-up.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/variant.h"
#include "trelmo/meter/clock.h"
#include "trelmo/opc/opc_node.h"

namespace trelmo {

class sOPC {
  public:
    using BuildHandler = std::function<void()>;
    using ReadHandler =
        std::function<void(sOPCNode& node, const std::string& access_path, platform::VARTYPE requested_type)>;
    using WriteHandler =
        std::function<void(sOPCNode& node, const platform::VARIANT& value, const std::string& access_path,
                           platform::VARTYPE requested_type)>;

    // The clock stamps nodes whose read failed; it must outlive the root.
    explicit sOPC(Clock& clock) : clock_(clock) {}
    sOPC(const sOPC&) = delete;
    sOPC& operator=(const sOPC&) = delete;

    std::string FServerName = "Trelmo.OPCServer";
    std::string FServerDescription = "OPC Server for Trelmo";
    bool FCanStart = false;
    // Bound once at start-up, before any client connects.
    ReadHandler OnRead;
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
    sOPCNode* GetOPCNode(const std::string& stItemID, int32_t Ident) const;
    // Indexes of the first branch or leaf with that Ident or item ID; -1 when none.
    int32_t GetIndexOfNode(int32_t Ident) const;
    int32_t GetIndexOfstItemID(const std::string& stItemID) const;
    // Read-only once built: any thread may walk it without a lock.
    const std::vector<std::unique_ptr<sOPCNode>>& Nodes() const { return FNodes; }

    // Call the handlers. A failing read leaves the node empty, stamped now, with quality 28; a
    // failing write is swallowed and counts as done, as clients are told.
    void ItemRead(sOPCNode& node, const std::string& access_path, platform::VARTYPE requested_type);
    void ItemWrite(sOPCNode& node, const platform::VARIANT& value, const std::string& access_path,
                   platform::VARTYPE requested_type);

  private:
    sOPCNode& Append(int32_t NodeType, int32_t Parent, int32_t Ident, const std::string& name);
    void AddPlaceholderLeaf(const std::string& name);
    void MakeItemIDs();

    Clock& clock_;
    mutable std::mutex build_lock_;
    bool FAddressSpaceInit = false;
    std::vector<std::unique_ptr<sOPCNode>> FNodes;
};

}  // namespace trelmo
