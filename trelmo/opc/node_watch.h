#pragma once
// What a group's update ticks read through: a fixed set of nodes kept up to date with their source.
// A refresh does what a device read of every node would; a watch that knows the source may leave
// out the nodes whose source and value are as its last refresh left them, since reading them again
// would change nothing. Used by one thread at a time.

#include <cstddef>
#include <vector>

namespace trelmo {

class NodeWatch {
  public:
    virtual ~NodeWatch() = default;

    // Brings the nodes up to date and lists, in ascending order, the positions of those whose value
    // changed (by this refresh or anything else) since the previous refresh; all of them the first
    // time.
    virtual void Refresh(std::vector<std::size_t>& changed) = 0;
};

}  // namespace trelmo
