#pragma once
// What a group's update ticks read through: a fixed set of nodes kept up to date with their source.
// A refresh does what a device read of every node would; a watch that knows the source may leave
// out the nodes whose source and value are as its last refresh left them, since reading them again
// would change nothing. Used by one thread at a time.

#include <cstddef>
#include <vector>

#include "trelmo/opc/opc_node.h"

namespace trelmo {

// Takes what a refresh left in a changed node, under the node's lock. Must not wait for anything.
class NodeReader {
  public:
    virtual void Take(std::size_t position, sOPCNodeValue& node) = 0;

  protected:
    ~NodeReader() = default;
};

class NodeWatch {
  public:
    virtual ~NodeWatch() = default;

    // Brings the nodes up to date and lists, in ascending order, the positions of those whose value
    // changed (by this refresh or anything else) since the previous refresh; all of them the first
    // time.
    virtual void Refresh(std::vector<std::size_t>& changed) = 0;
    // Refresh, handing each listed node to `reader` in the same order: in the step that brought it
    // up to date where the refresh changed it, so the node is locked once for both.
    virtual void Refresh(std::vector<std::size_t>& changed, NodeReader& reader) = 0;
};

}  // namespace trelmo
