#include "tools/metersim/load_curve.h"

#include <cmath>

#include "tools/metersim/civil_time.h"
#include "tools/metersim/deterministic_hash.h"

namespace metersim {
namespace {

// Per mille of the base load for each hour of the day: night trough, morning and evening peaks.
constexpr int kDayShape[24] = {450, 450, 450,  450,  450,  450,  600,  850,  1100, 1100, 1100, 1100,
                               950, 950, 1050, 1050, 1050, 1300, 1300, 1300, 1300, 1000, 750,  550};

enum Salt : std::uint64_t { kPower = 'P', kShare = 'S', kTan = 'T', kVoltage = 'U', kFrequency = 'F' };

}  // namespace

LoadCurve::LoadCurve(std::uint32_t seed) : seed_(seed), base_(200 + static_cast<int>(seed % 2300)) {
    share_[0] = 320 + static_cast<int>(HashOf(seed, kShare, 0) % 40);
    share_[1] = 320 + static_cast<int>(HashOf(seed, kShare, 1) % 40);
    share_[2] = 1000 - share_[0] - share_[1];
    tan_phi_[0] = 200 + static_cast<int>(HashOf(seed, kTan, 0) % 400);
    tan_phi_[1] = 200 + static_cast<int>(HashOf(seed, kTan, 1) % 400);
    // Half of the meters see a capacitive phase C, so negative fields occur in the phase answer;
    // its magnitude stays below what phases A and B add, keeping the total positive.
    const int tan_c = 50 + static_cast<int>(HashOf(seed, kTan, 2) % 100);
    tan_phi_[2] = (seed & 1) != 0 ? -tan_c : 200 + tan_c;
}

int LoadCurve::HalfHourPower(std::int64_t half_hour) const {
    const std::int64_t day = FloorDiv(half_hour, 48);
    const int hour = static_cast<int>(half_hour - day * 48) / 2;
    const int weekday = WeekdayOfDay(day);
    const std::int64_t weekday_factor = (weekday == 0 || weekday == 6) ? 700 : 1000;
    const std::int64_t jitter =
        static_cast<std::int64_t>(HashOf(seed_, kPower, static_cast<std::uint64_t>(half_hour)) % 201) - 100;
    const std::int64_t scaled = base_ * kDayShape[hour] * weekday_factor * (1000 + jitter);
    return static_cast<int>((scaled + 500'000'000) / 1'000'000'000);
}

InstantValues LoadCurve::At(std::int64_t seconds) const {
    InstantValues v;
    v.p_total_w = 10 * HalfHourPower(FloorDiv(seconds, 1800));
    const std::uint64_t minute = static_cast<std::uint64_t>(FloorDiv(seconds, 60));
    v.p_w[0] = v.p_total_w * share_[0] / 1000;
    v.p_w[1] = v.p_total_w * share_[1] / 1000;
    v.p_w[2] = v.p_total_w - v.p_w[0] - v.p_w[1];
    for (int ph = 0; ph < 3; ++ph) {
        v.q_var[ph] = static_cast<int>(std::lround(v.p_w[ph] * (tan_phi_[ph] / 1000.0)));
        v.q_total_var += v.q_var[ph];
        v.u_mv[ph] = 220000 + static_cast<int>(HashOf(seed_, kVoltage + ph, minute) % 15000);
        const double apparent_va = std::hypot(v.p_w[ph], v.q_var[ph]);
        v.i_tenth_ma[ph] = static_cast<int>(std::lround(apparent_va * 1e7 / v.u_mv[ph]));
    }
    v.f_centihz = 4998 + static_cast<int>(HashOf(seed_, kFrequency, minute) % 5);
    return v;
}

}  // namespace metersim
