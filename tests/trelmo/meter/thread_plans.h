#pragma once
// Thread plans for tests, as a polling run makes them.

#include <cstdint>
#include <vector>

#include "trelmo/meter/thread_plan.h"

namespace trelmo::testing {

// The plan of thread `number` over copies of `meters`, with the telephone records given (the rest
// direct lines).
inline ThreadPlan Plan_Of(int32_t number, const std::vector<TSET4TM>& meters,
                          const std::vector<TNomerTelefona>& telephones = {}) {
    ThreadPlan plan;
    plan.Number_of_Thread = number;
    plan.SET4_Thread.insert(plan.SET4_Thread.end(), meters.begin(), meters.end());
    plan.NomerTelefona_Thread.insert(plan.NomerTelefona_Thread.end(), telephones.begin(), telephones.end());
    plan.NomerTelefona_Thread.resize(plan.SET4_Thread.size());
    return plan;
}

}  // namespace trelmo::testing
