/*
 * Answers browsing questions by scanning the root's flat node array, in which a node names its
 * parent by Ident. The three moves look for a branch and store its Ident in FParent, with 0 for
 * the root; a move that returns false leaves it alone. Listing and name lookup work relative to
 * that position, while the property queries start from an item ID and ignore it.
 */
#include "trelmo/opc/browse.h"

namespace trelmo {

bool sOPCBrowse::BrowseUp() {
    const int32_t position = FParent;
    if (position == 0)
        return false;
    const int32_t index = root_.GetIndexOfNode(position);
    // A position whose node is not found falls back to the root and still counts as a move.
    FParent = index < 0 ? 0 : root_.Nodes()[static_cast<std::size_t>(index)]->Parent;
    return true;
}

bool sOPCBrowse::BrowseDown(const std::string& stBranch) {
    const int32_t position = FParent;
    for (const auto& node : root_.Nodes())
        if (node->NodeType == kNodeBranch && node->Parent == position && node->stItemDataID == stBranch) {
            FParent = node->Ident;
            return true;
        }
    return false;
}

bool sOPCBrowse::BrowseTo(const std::string& stItemID) {
    if (stItemID.empty()) {
        FParent = 0;
        return true;
    }
    for (const auto& node : root_.Nodes())
        if (node->NodeType == kNodeBranch && node->stItemID == stItemID) {
            FParent = node->Ident;
            return true;
        }
    return false;
}

std::vector<std::string> sOPCBrowse::BrowseOPCItems(platform::DWORD Filter) const {
    std::vector<std::string> names;
    int32_t kind = 0;
    if (Filter == platform::OPC_BRANCH)
        kind = kNodeBranch;
    else if (Filter == platform::OPC_LEAF)
        kind = kNodeLeaf;
    else
        return names;
    // Read once, so the whole scan uses one position even if another thread moves it meanwhile.
    const int32_t position = FParent;
    for (const auto& node : root_.Nodes())
        if (node->NodeType == kind && node->Parent == position)
            names.push_back(node->stItemDataID);
    return names;
}

std::string sOPCBrowse::GetItemID(const std::string& stItemDataID) const {
    const int32_t position = FParent;
    std::string id = "?";
    for (const auto& node : root_.Nodes())
        if (node->Parent == position && node->stItemDataID == stItemDataID)
            id = node->stItemID;
    return id;
}

std::vector<const sOPCNode*> sOPCBrowse::Properties(const std::string& stItemID) const {
    std::vector<const sOPCNode*> properties;
    const int32_t index = root_.GetIndexOfstItemID(stItemID);
    if (index < 0)
        return properties;
    // Property nodes refer to their owner by Ident, not by array index, so the index is translated
    // first.
    const int32_t owner = root_.Nodes()[static_cast<std::size_t>(index)]->Ident;
    for (const auto& node : root_.Nodes())
        if (node->NodeType == kNodeProperty && node->Parent == owner)
            properties.push_back(node.get());
    return properties;
}

platform::Variant sOPCBrowse::GetPropertyData(const std::string& stItemID,
                                              platform::DWORD dwPropertyID) const {
    // The first match in array order wins, and the list is rebuilt on each call.
    for (const sOPCNode* property : Properties(stItemID))
        if (property->dwPropertyID == dwPropertyID)
            return property->vPropertyData;
    return {};
}

}  // namespace trelmo
