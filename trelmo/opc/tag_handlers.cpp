/*
 * Connects the root's events to the tag functions. The lambdas keep references to the context and,
 * for the build, to the root itself, so neither may move while they are bound. Reads ignore the
 * requested type, while a write passes it on.
 */
#include "trelmo/opc/tag_handlers.h"

#include "trelmo/opc/tag_tree.h"

namespace trelmo {

void Bind_Tag_Handlers(sOPC& root, const TagContext& context) {
    root.OnInitAddressSpace = [&root, &context] { BuildTagTree(root, context); };
    root.OnRead = [&context](sOPCNode& node, const std::string&, platform::VARTYPE) {
        ReadTag(context, node);
    };
    root.OnReadMany = [&context](std::span<sOPCNode* const> nodes,
                                 const std::function<void(sOPCNode&)>& failed) {
        ReadTags(context, nodes, failed);
    };
    // The node list is taken by value so that it can be moved into the watch, which keeps it
    // between ticks.
    root.OnWatch = [&context](std::vector<sOPCNode*> nodes, const std::function<void(sOPCNode&)>& failed) {
        return Watch_Tags(context, std::move(nodes), failed);
    };
    root.OnWrite = [&context](sOPCNode& node, const platform::VARIANT& value, const std::string&,
                              platform::VARTYPE requested_type) {
        WriteTag(context, node, value, requested_type);
    };
}

}  // namespace trelmo
