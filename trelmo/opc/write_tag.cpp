#include <string>

#include "platform/com/variant_compare.h"
#include "trelmo/opc/tag_handlers.h"

namespace trelmo {
namespace {

using platform::Variant;

bool Equal(const platform::VARIANT& x, const Variant& constant) {
    return platform::VarCmp(x, constant.get()) == platform::VARCMP_EQ;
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
        for (int32_t p = 1; p <= candidate.Kol_Devices_In_Thread(); ++p)
            if (candidate.Meter_Copy(p)->opros_ch_Tag_OPC == ident) {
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
    // The calls to the meter's number are marked or unmarked in the thread's telephone groups.
    const std::string& telephone = thread->Telephone_Number(position);
    if (request) {
        if (tag < tables.Values.size())
            tables.Values[tag] = 1.0;
        thread->Request_Poll(position);
        thread->Mark_Calls(telephone, true);
    } else {
        thread->Withdraw_Poll(position);
        if (!boolean)
            thread->Mark_Calls(telephone, false);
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
