#pragma once
// The program's read and write handlers of the server root, and their binding with the build.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/com/variant.h"
#include "trelmo/opc/node_watch.h"
#include "trelmo/opc/opc_node.h"
#include "trelmo/opc/opc_root.h"
#include "trelmo/opc/tag_context.h"

namespace trelmo {

// Copies the value and quality flag of the node's tag into the node, stamping it only when
// something changed. Throws when the tag lies outside the tables or the cached value cannot be
// compared; ItemRead turns that into quality 28.
void ReadTag(const TagContext& context, sOPCNode& n);
// ReadTag for many nodes, with the tables read in one hold of the guard; `failed` gets each node
// whose read failed.
void ReadTags(const TagContext& context, std::span<sOPCNode* const> nodes,
              const std::function<void(sOPCNode&)>& failed);

// ReadTag for a group's update ticks: a node is read again only when its tag's cells or the node
// itself changed since the watch last brought it up to them, or when reading the same cells again
// would change it (a Boolean tag holding 2).
std::unique_ptr<NodeWatch> Watch_Tags(const TagContext& context, std::vector<sOPCNode*> nodes,
                                      std::function<void(sOPCNode&)> failed);

// A write to a meter's "Opros_DEV": true (or -1 or 1 when not written as VT_BOOL) asks the thread
// serving the meter to poll it now, anything else withdraws the request. Stamps the node; stores
// the written value only when a thread of the current run serves the tag.
void WriteTag(const TagContext& context, sOPCNode& n, const platform::VARIANT& x, platform::VARTYPE rt);

// Sets the root's build, read and write handlers; the context must outlive the root's use of them.
void Bind_Tag_Handlers(sOPC& root, const TagContext& context);

}  // namespace trelmo
