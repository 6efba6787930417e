#pragma once
// One simulated meter: turns a request addressed to it into its answer. Knows nothing of lines,
// pacing or faults (see bus.h), so it can be driven directly by tests and, later, by a modem or
// gateway in front of it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/metersim/ascii_frame.h"
#include "tools/metersim/energy_register.h"
#include "tools/metersim/load_curve.h"

namespace metersim {

// Bytes sent for the Cyrillic mode letters Р, О, С (output mode, one-tariff permission): the
// Latin look-alikes P, O, C, or the Windows-1251 codes 0xD0, 0xCE, 0xD1.
enum class ModeLetters { kLatin, kCp1251 };

struct MeterSetup {
    std::string address;   // three characters
    std::string password;  // five characters
    std::uint32_t seed = 0;
    bool dtr = false;  // profile records in ten times finer units (PSCh-3TA.07.xxx.2)
    ModeLetters letters = ModeLetters::kLatin;
};

// What a poller decodes from an answer, with transformer ratios 1, the default divisors
// (energy 100, total power 100, phase powers 1000, currents 10000) and powers in kW.
struct Expected {
    enum class Kind { kNone, kNumber, kText, kDate };
    Kind kind = Kind::kNone;
    std::vector<double> values;  // several for the group answers, in answer order
    std::string text;            // text answers; "YYYY-MM-DD hh:mm:ss" for dates
};

struct Reading {
    std::string body;  // the echo character and the data
    Expected expected;
};

class Meter {
  public:
    explicit Meter(MeterSetup setup);

    const MeterSetup& Setup() const { return setup_; }
    int LimitPowerKw() const { return limit_kw_; }

    // A wrong password gets the refusal "N" + "P".
    std::string Answer(const Request& request, std::int64_t now);
    Reading Read(std::string_view command, std::int64_t now);
    // Half hour (counted from 1970) whose values profile record 1..2976 holds at time now: the
    // latest finished half hour of that slot's month parity, day and time; empty for a record
    // number out of range.
    std::optional<std::int64_t> ProfileHalfHour(int record, std::int64_t now) const;

  private:
    Reading Refusal(char reason) const;
    Reading LinkCheck() const;
    Reading TotalPower(std::int64_t now) const;
    Reading PhasePowers(std::int64_t now) const;
    Reading CurrentsAndVoltages(std::int64_t now) const;
    Reading Frequency(std::int64_t now) const;
    Reading Limit(char command) const;
    Reading EnergyTotal(char command, std::int64_t now);
    Reading DayStartEnergy(std::string_view argument, std::int64_t now);
    Reading MonthStartEnergy(std::string_view argument, std::int64_t now);
    Reading ClockReading(char echo, char second, std::int64_t seconds) const;
    Reading Category() const;
    Reading SeasonSwitch(std::int64_t now) const;
    Reading OutputMode() const;
    Reading IndicatorModes() const;
    Reading OneTariffPermission(char command) const;
    Reading HolidayDate(std::string_view argument) const;
    Reading Zone(std::string_view argument) const;
    Reading SwitchOnTime(char command, std::string_view argument) const;
    Reading ProfileRecord(std::string_view argument, std::int64_t now) const;
    std::int64_t EventTime(char which) const;

    MeterSetup setup_;
    LoadCurve curve_;
    int limit_kw_;
    EnergyRegister energy_;
};

}  // namespace metersim
