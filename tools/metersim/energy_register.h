#pragma once
// Energy registers of a meter: per tariff, everything consumed since the meter was set to work
// (2020-01-01 00:00 meter time) on top of seed-derived starting counts, and, per tariff, the part
// consumed in half hours whose mean power exceeded the power limit. Each half hour adds
// 5 * p(k) Wh (p in 10 W units, see load_curve.h) to the tariff it starts in; the running half
// hour adds its elapsed share, rounded down to 0.01 Wh.

#include <array>
#include <cstdint>
#include <vector>

#include "tools/metersim/load_curve.h"

namespace metersim {

// All in 0.01 Wh.
struct EnergyTotals {
    std::array<std::int64_t, 4> tariff{};
    std::array<std::int64_t, 4> over_limit{};
};

class EnergyRegister {
  public:
    EnergyRegister(const LoadCurve& curve, std::uint32_t seed, int limit_kw);

    EnergyTotals At(std::int64_t seconds);

    static std::int64_t StartSeconds();

  private:
    void AddHalfHour(EnergyTotals& totals, std::int64_t half_hour, std::int64_t elapsed_seconds) const;

    const LoadCurve& curve_;
    int limit_kw_;
    // Totals at the start of each day since the start, extended on demand.
    std::vector<EnergyTotals> day_starts_;
};

}  // namespace metersim
