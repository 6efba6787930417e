/*
 * Starts a polling group when one of its times comes and clears its Must_opros once no bound meter
 * still waits. Group_Step drives both: Start_Group_Opros finds the meters by name, marks them and
 * records their meter and thread numbers in the group, and Group_Pending later uses those numbers
 * to look into the threads' own copies. Meters, threads and group entries all count from 1.
 */
#include "trelmo/app/group_schedule.h"

#include <algorithm>

#include "trelmo/app/schedules.h"
#include "trelmo/model/table_bounds.h"

namespace trelmo {
namespace {

std::size_t Index(int32_t i) {
    return static_cast<std::size_t>(i);
}

// Names and times in use, within what the group's lists hold.
int32_t Device_Count(const TGroup_oprosa& group) {
    // Entry 0 is not used, so lists of 4 elements hold 3 entries: a Kol_DEVs of 5 is cut to 3, and
    // the shortest of the three lists decides.
    const std::size_t slots = std::min({group.DEVs.size(), group.DEVs_Nums.size(), group.Thread_Nums.size()});
    return std::clamp(group.Kol_DEVs, 0, static_cast<int32_t>(slots) - 1);
}

int32_t Time_Count(const TGroup_oprosa& group) {
    return std::clamp(group.Kol_Times, 0, static_cast<int32_t>(group.Times.size()) - 1);
}

// The thread holds global meter m in the slot, as the run bound it.
bool Holds(const TOpros_device& thread, int32_t m, int32_t slot_in_thread) {
    // The global tables can change after a run has started; comparing NomerPC keeps a request from
    // reaching another meter that sits in this slot.
    const TSET4TM* copy = thread.Meter_Copy(slot_in_thread);
    return copy != nullptr && copy->NomerPC == m;
}

void Request_In_Thread(TOpros_device& thread, int32_t slot, const TNomerTelefona& telephone) {
    thread.Request_Poll(slot);
    thread.Must_End_Opros = false;
    thread.Mark_Calls(telephone.NomerTelefona, true);
}

}  // namespace

TOpros_device* Thread_Of_Run(RunThreads threads, int32_t number) {
    // Zero, negative and too large numbers give null, as does every number while the span is
    // empty, so callers must test the result.
    if (number < 1 || Index(number) > threads.size())
        return nullptr;
    return threads[Index(number) - 1].get();
}

void Start_Group_Opros(TGroup_oprosa& group, Tables& tables, RunThreads threads) {
    group.Must_opros = true;
    const std::size_t count = MeterCount(tables);
    for (int32_t j = 1; j <= Device_Count(group); ++j) {
        // The search goes on after a match, since several meters may share the name.
        for (std::size_t m = 1; m <= count; ++m) {
            TSET4TM& meter = tables.Meters[m];
            if (meter.Name != group.DEVs[Index(j)])
                continue;
            // Set even when no thread serves the meter, so the mark does not depend on a run being
            // active.
            meter.Must_Opros_Data = true;
            group.DEVs_Nums[Index(j)] = static_cast<int32_t>(m);
            group.Thread_Nums[Index(j)] = meter.Nomer_Thread_;
            TOpros_device* thread = Thread_Of_Run(threads, meter.Nomer_Thread_);
            if (thread != nullptr && Holds(*thread, static_cast<int32_t>(m), meter.NomerPC_in_Thread))
                Request_In_Thread(*thread, meter.NomerPC_in_Thread, tables.Telefony[m]);
            // A tag number of 0 or less has no value to set; the upper bound protects the Values
            // list.
            if (meter.opros_ch_Tag_OPC > 0 && Index(meter.opros_ch_Tag_OPC) < tables.Values.size())
                tables.Values[Index(meter.opros_ch_Tag_OPC)] = 1;
        }
    }
}

bool Group_Pending(const TGroup_oprosa& group, const Tables& tables, RunThreads threads) {
    const std::size_t count = MeterCount(tables);
    for (int32_t j = 1; j <= Device_Count(group); ++j) {
        const int32_t m = group.DEVs_Nums[Index(j)];
        // Entries not yet bound to a meter and thread, or whose meter number is now beyond the
        // table, do not hold the group up.
        if (group.Thread_Nums[Index(j)] <= 0 || m < 1 || Index(m) > count)
            continue;
        const TOpros_device* thread = Thread_Of_Run(threads, group.Thread_Nums[Index(j)]);
        const int32_t slot = tables.Meters[Index(m)].NomerPC_in_Thread;
        // The thread's copy decides here, not the mark in the global record, so a meter without a
        // serving thread never keeps the group pending.
        if (thread != nullptr && Holds(*thread, m, slot) && thread->Meter_Copy(slot)->Must_Opros_Data)
            return true;
    }
    return false;
}

void Group_Step(TGroup_oprosa& group, Tables& tables, RunThreads threads, double now) {
    // Done before the start below, so a group started in this tick keeps Must_opros at least until
    // the next one.
    if (group.Must_opros && !Group_Pending(group, tables, threads))
        group.Must_opros = false;
    if (!Group_Start_Window(now))
        return;
    const std::string time = Time_HHNN(now);
    // Times are compared as text, so an entry matches only when spelled exactly as Time_HHNN
    // writes it.
    for (int32_t j = 1; j <= Time_Count(group); ++j)
        if (group.Times[Index(j)] == time)
            Start_Group_Opros(group, tables, threads);
}

}  // namespace trelmo
