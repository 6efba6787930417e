#pragma once
// The deterministic load a meter measures. Everything a meter reports about power, currents,
// voltages and energy follows from the half-hour mean power defined here:
//   p(k) = base * shape(hour) * weekday factor * (1000 + jitter(k)) / 10^9   [units of 10 W]
// k counts half hours of meter time from 1970-01-01 00:00; base = 200 + seed % 2300 (2..25 kW);
// shape is a fixed per-mille day curve; Saturdays and Sundays run at 70 %; jitter(k) is
// HashOf(seed, 'P', k) % 201 - 100 per mille. Instantaneous values are those of the current
// half hour, so the profile record of a half hour equals what the meter showed during it.

#include <array>
#include <cstdint>

namespace metersim {

// One reading of the instantaneous values, in the meter's integer units.
struct InstantValues {
    int p_total_w = 0;
    int q_total_var = 0;
    std::array<int, 3> p_w{};
    std::array<int, 3> q_var{};
    std::array<int, 3> u_mv{};
    std::array<int, 3> i_tenth_ma{};  // 0.1 mA
    int f_centihz = 0;
};

class LoadCurve {
  public:
    explicit LoadCurve(std::uint32_t seed);

    // Base load in units of 10 W.
    int BasePower() const { return base_; }
    // Mean active power of half hour k in units of 10 W.
    int HalfHourPower(std::int64_t half_hour) const;
    InstantValues At(std::int64_t seconds) const;

  private:
    std::uint32_t seed_;
    int base_;
    std::array<int, 3> share_;    // per mille of the total active power per phase
    std::array<int, 3> tan_phi_;  // per mille; a negative phase is capacitive
};

}  // namespace metersim
