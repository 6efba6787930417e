#pragma once
// sOPCBrowse: a client's position in the address space (the Ident of the current branch, 0 the
// root) and the questions asked about it. The node array is read-only once built, so no lock is
// needed; two threads moving the position at once leave it at one of their targets.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/variant.h"
#include "trelmo/opc/opc_root.h"

namespace trelmo {

class sOPCBrowse {
  public:
    explicit sOPCBrowse(const sOPC& root) : root_(root) {}

    // False at the root.
    bool BrowseUp();
    // The first child branch with exactly that name.
    bool BrowseDown(const std::string& stBranch);
    // The branch with that item ID; the empty ID is the root. A leaf's ID is refused.
    bool BrowseTo(const std::string& stItemID);
    // Own names of the position's children in array order: branches for OPC_BRANCH, leaves for
    // OPC_LEAF, nothing for any other filter.
    std::vector<std::string> BrowseOPCItems(platform::DWORD Filter) const;
    // The item ID of the last child with that name, or "?".
    std::string GetItemID(const std::string& stItemDataID) const;

    // The property nodes of the branch or leaf with that item ID, in array order.
    std::vector<const sOPCNode*> Properties(const std::string& stItemID) const;
    std::size_t GetPropertyCount(const std::string& stItemID) const { return Properties(stItemID).size(); }
    // The value of the property with that ID; empty when there is none.
    platform::Variant GetPropertyData(const std::string& stItemID, platform::DWORD dwPropertyID) const;

    int32_t Position() const { return FParent; }

  private:
    const sOPC& root_;
    std::atomic<int32_t> FParent{0};
};

}  // namespace trelmo
