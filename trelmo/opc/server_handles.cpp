/*
 * Hands out process-wide handles from one counter and a set of the live ones, both guarded by the
 * same mutex.
 */
#include "trelmo/opc/server_handles.h"

#include <mutex>
#include <unordered_set>

namespace trelmo {
namespace {

struct HandleTable {
    std::mutex mutex;
    std::unordered_set<platform::OPCHANDLE> live;
    platform::OPCHANDLE last = 0;
};

HandleTable& Table() {
    static HandleTable table;
    return table;
}

}  // namespace

platform::OPCHANDLE New_Server_Handle() {
    HandleTable& table = Table();
    const std::lock_guard lock(table.mutex);
    // After a wrap-around the counter skips 0 and the handles still in use.
    do
        ++table.last;
    while (table.last == 0 || table.live.contains(table.last));
    table.live.insert(table.last);
    return table.last;
}

void Release_Server_Handle(platform::OPCHANDLE handle) {
    HandleTable& table = Table();
    const std::lock_guard lock(table.mutex);
    // Erasing a handle that is not live does nothing; an erased number comes up again only once
    // the counter has wrapped round.
    table.live.erase(handle);
}

}  // namespace trelmo
