/*
 * Turns a client's write to a tag into a poll request for a meter, or withdraws that request.
 * WriteTag stamps the node's update time, decides what the value asks for and has Route_Request
 * run on the main thread. Route_Request looks for the meter copy whose Opros_DEV tag this is, then
 * changes the tag table, that copy and the thread's telephone groups under the write guard. The
 * written value reaches the node only if a thread serves the tag; otherwise only the time has
 * changed.
 */
#include <algorithm>

#include "platform/com/variant_compare.h"
#include "trelmo/opc/tag_handlers.h"

namespace trelmo {
namespace {

using platform::Variant;

bool Equal(const platform::VARIANT& x, const Variant& constant) {
    return platform::VarCmp(x, constant.get()) == platform::VARCMP_EQ;
}

// Marks or unmarks the calls to the meter's telephone number in the thread's telephone groups.
void Mark_Telephone(TOpros_device& thread, int32_t position, bool connect) {
    const auto slot = static_cast<std::size_t>(position);
    if (slot >= thread.NomerTelefona_Thread.size())
        return;
    const std::string& number = thread.NomerTelefona_Thread[slot].NomerTelefona;
    // Groups are numbered from 1, so the last usable one is the vector's size less one; an empty
    // vector must be caught first, or size() - 1 would wrap. A count of 5 with 4 elements visits
    // groups 1 to 3.
    const std::size_t groups =
        std::min(static_cast<std::size_t>(std::max(thread.Kol_Array_nom_telef, 0)),
                 thread.Array_nom_telef.empty() ? 0 : thread.Array_nom_telef.size() - 1);
    for (std::size_t g = 1; g <= groups; ++g)
        if (thread.Array_nom_telef[g].NomerTelefona == number)
            thread.Array_nom_telef[g].Must_connect = connect;
}

// Main thread: finds the thread of the run serving tag `ident` as its "Opros_DEV" (the last match
// counts), records it in the tag table and sets or withdraws the meter's poll request. False when
// no thread serves the tag.
bool Route_Request(const TagContext& context, int32_t ident, bool request, bool boolean) {
    const PollingThreads threads = context.threads();
    TOpros_device* thread = nullptr;
    int32_t number = 0;
    int32_t position = 0;
    for (std::size_t i = 0; i < threads.size(); ++i) {
        TOpros_device& candidate = *threads[i];
        // Element 0 is not a meter, hence the - 1; an empty vector gives -1 and the loop below
        // does not run.
        const int32_t count =
            std::min(candidate.Kol_Devices_In_Thread, static_cast<int32_t>(candidate.SET4_Thread.size()) - 1);
        for (int32_t p = 1; p <= count; ++p)
            if (candidate.SET4_Thread[static_cast<std::size_t>(p)].opros_ch_Tag_OPC == ident) {
                thread = &candidate;
                number = static_cast<int32_t>(i) + 1;
                position = p;
            }
    }
    if (thread == nullptr)
        return false;

    const auto lock = context.guard.Write();
    Tables& tables = context.tables;
    const auto tag = static_cast<std::size_t>(ident);
    if (tag < tables.Tags.size()) {
        tables.Tags[tag].Nomer_Th = number;
        tables.Tags[tag].NomerPC_in_thread = position;
    }
    TSET4TM& copy = thread->SET4_Thread[static_cast<std::size_t>(position)];
    if (request) {
        if (tag < tables.Values.size())
            tables.Values[tag] = 1.0;
        copy.Must_Opros_Data = true;
        thread->Must_opros_thread = true;
        Mark_Telephone(*thread, position, true);
    } else {
        // Must_opros_thread stays as it was, and the telephone group keeps its mark when rt is
        // VT_BOOL.
        copy.Must_Opros_Data = false;
        if (!boolean)
            Mark_Telephone(*thread, position, false);
    }
    return true;
}

}  // namespace

void WriteTag(const TagContext& context, sOPCNode& n, const platform::VARIANT& x, platform::VARTYPE rt) {
    const double now = context.clock.NowLocal();
    n.Change([now](sOPCNodeValue& node) {
        node.LastUpdate = now;
        return true;
    });

    const bool boolean = rt == platform::VT_BOOL;
    const bool request =
        boolean ? Equal(x, Variant(true)) : Equal(x, Variant(int32_t{-1})) || Equal(x, Variant(int32_t{1}));
    bool served = false;
    // The lambda fills a local by reference and the result is read at once, so run_on_main has to
    // finish the call before it returns.
    context.run_on_main([&] { served = Route_Request(context, n.Ident, request, boolean); });
    if (!served)
        return;
    Variant written(x);
    n.Change([&written](sOPCNodeValue& node) {
        node.CurrentValue = std::move(written);
        return true;
    });
}

}  // namespace trelmo
