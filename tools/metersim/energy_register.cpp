/*
 * Computes a meter's cumulative energy at a given second by adding up the load curve's half hours
 * on top of starting counts derived from the seed. At first extends a list of totals at day starts
 * as far as the day asked for, then adds that day's finished half hours and the elapsed share of
 * the running one. Because At grows that shared list, calls on one object must not overlap.
 */
#include "tools/metersim/energy_register.h"

#include "tools/metersim/civil_time.h"
#include "tools/metersim/deterministic_hash.h"
#include "tools/metersim/tariff_schedule.h"

namespace metersim {
namespace {

constexpr std::int64_t kHalfHour = 1800;
constexpr std::uint64_t kBaseSalt = 'E';

}  // namespace

std::int64_t EnergyRegister::StartSeconds() {
    return SecondsFromCivil({2020, 1, 1});
}

EnergyRegister::EnergyRegister(const LoadCurve& curve, std::uint32_t seed, int limit_kw)
    : curve_(curve), limit_kw_(limit_kw) {
    EnergyTotals start;
    for (int t = 0; t < 4; ++t) {
        // A remainder of 123 gives 123000; a fiftieth of that is 2460, cut to 2400, a whole number
        // of Wh.
        start.tariff[t] = static_cast<std::int64_t>(HashOf(seed, kBaseSalt, t) % 1'000'000) * 1000;
        start.over_limit[t] = start.tariff[t] / 50 / 100 * 100;
    }
    day_starts_.push_back(start);
}

void EnergyRegister::AddHalfHour(EnergyTotals& totals, std::int64_t half_hour,
                                 std::int64_t elapsed_seconds) const {
    const int p = curve_.HalfHourPower(half_hour);
    // With p = 300 a full half hour gives 150000 (1500 Wh) and 600 seconds give 50000. Multiplying
    // before dividing keeps the partial share.
    const std::int64_t energy = 500LL * p * elapsed_seconds / kHalfHour;
    const CivilTime t = CivilFromSeconds(half_hour * kHalfHour);
    const int tariff = TariffAt(t.year, t.month, t.day, t.hour * 60 + t.minute) - 1;
    totals.tariff[tariff] += energy;
    // Both sides are in watts. With a limit of 5 kW, p = 500 is still within it and 501 is over.
    if (10LL * p > 1000LL * limit_kw_)
        totals.over_limit[tariff] += energy;
}

EnergyTotals EnergyRegister::At(std::int64_t seconds) {
    const std::int64_t start_day = FloorDiv(StartSeconds(), 86400);
    const std::int64_t day = FloorDiv(seconds, 86400) - start_day;
    if (day < 0)
        return day_starts_.front();
    while (static_cast<std::int64_t>(day_starts_.size()) <= day) {
        EnergyTotals next = day_starts_.back();
        // The last stored entry belongs to day size() - 1, so that day's 48 half hours lead to the
        // next entry.
        const std::int64_t first = (start_day + static_cast<std::int64_t>(day_starts_.size()) - 1) * 48;
        for (std::int64_t k = first; k < first + 48; ++k)
            AddHalfHour(next, k, kHalfHour);
        day_starts_.push_back(next);
    }
    EnergyTotals totals = day_starts_[day];
    const std::int64_t now_half_hour = FloorDiv(seconds, kHalfHour);
    for (std::int64_t k = (start_day + day) * 48; k < now_half_hour; ++k)
        AddHalfHour(totals, k, kHalfHour);
    AddHalfHour(totals, now_half_hour, seconds - now_half_hour * kHalfHour);
    return totals;
}

}  // namespace metersim
