#pragma once
// Polling groups on the main window's 500 ms timer: a group's due time asks the threads of the
// current run to poll the group's meters once, and a later tick notices when they are all done.

#include <memory>
#include <span>

#include "trelmo/meter/polling_thread.h"
#include "trelmo/model/polling_group.h"
#include "trelmo/model/tables.h"

namespace trelmo {

// The threads of the current polling run, thread n at index n-1; empty while polling is off.
using RunThreads = std::span<const std::unique_ptr<TOpros_device>>;

// Thread `number` of the run, or none.
TOpros_device* Thread_Of_Run(RunThreads threads, int32_t number);

// Marks every meter named by the group for one poll: in the global record (the next run's threads
// receive the mark with their copies) and, when a thread of the run serves it, in the thread's copy
// and request flags. Its "Opros_DEV" value shows the request until the thread takes it up. Names
// that match no meter are skipped; a name shared by several meters requests all of them.
void Start_Group_Opros(TGroup_oprosa& group, Tables& tables, RunThreads threads);

// Some meter of the group is still waiting for its poll in a thread of the run.
bool Group_Pending(const TGroup_oprosa& group, const Tables& tables, RunThreads threads);

// One timer tick for one group: the finish check, then, within the first ten seconds of a minute,
// the start of a group that has one of its times at the current "hh:nn".
void Group_Step(TGroup_oprosa& group, Tables& tables, RunThreads threads, double now);

}  // namespace trelmo
