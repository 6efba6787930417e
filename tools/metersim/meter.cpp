#include "tools/metersim/meter.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "tools/metersim/civil_time.h"
#include "tools/metersim/deterministic_hash.h"
#include "tools/metersim/tariff_schedule.h"

namespace metersim {
namespace {

constexpr int kProfileRecords = 2976;
constexpr int kRecordsPerHalf = 1488;

std::string Padded(std::int64_t value, int width) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*lld", width, static_cast<long long>(value));
    return text;
}

std::string Hex(std::int64_t value, int width) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*llX", width, static_cast<long long>(value));
    return text;
}

// A phase field of the power answer: sign slot and five digits.
std::string Signed(int value) {
    return (value < 0 ? "-" : "+") + Padded(std::abs(value), 5);
}

std::optional<int> Digits(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

Expected Numbers(std::vector<double> values) {
    return {Expected::Kind::kNumber, std::move(values), {}};
}

Expected Text(std::string text) {
    return {Expected::Kind::kText, {}, std::move(text)};
}

std::string HourMinute(int minute_of_day) {
    return Padded(minute_of_day / 60, 2) + Padded(minute_of_day % 60, 2);
}

// "hh:mm" from four answer characters, as the time and date texts read.
std::string Colon(std::string_view four) {
    return std::string(four.substr(0, 2)) + ":" + std::string(four.substr(2, 2));
}

// Letters of the energy registers: current totals, and the over-limit share, per tariff.
constexpr std::string_view kTotalLetters = "EWVU";
constexpr std::string_view kOverLimitLetters = "XYON";
// Tariff letters of the month readings and of the zone answers.
constexpr std::string_view kMonthTariffLetters = "BFLP";
constexpr std::string_view kZoneTariffLetters = "BFLM";

enum Salt : std::uint64_t {
    kSerial = 'R',
    kSwitchOff = 'F',
    kCoverOpened = 'T',
    kAutoSeason = 'Z',
    kOutput = 'G',
    kIndicator = '^',
};

}  // namespace

Meter::Meter(MeterSetup setup)
    : setup_(std::move(setup)),
      curve_(setup_.seed),
      limit_kw_((curve_.BasePower() * 13 + 999) /
                1000),  // 130 % of the base load (10 W units), rounded up to kW
      energy_(curve_, setup_.seed, limit_kw_) {}

std::string Meter::Answer(const Request& request, std::int64_t now) {
    const Reading reading = request.password == setup_.password ? Read(request.command, now) : Refusal('P');
    return MakeAnswer(setup_.address, reading.body);
}

Reading Meter::Read(std::string_view c, std::int64_t now) {
    const std::size_t n = c.size();
    if (c == "R")
        return LinkCheck();
    if (c == "=M")
        return TotalPower(now);
    if (c == "36")
        return PhasePowers(now);
    if (c == "37")
        return CurrentsAndVoltages(now);
    if (c == "1F")
        return Frequency(now);
    if (c == "GS")
        return OutputMode();
    if (c == "^S")
        return IndicatorModes();
    if (c == "<S" || c == "_S")
        return OneTariffPermission(c[0]);
    if (n == 1) {
        if (c == "I" || c == "L")
            return Limit(c[0]);
        if (c == "D")
            return ClockReading('D', static_cast<char>('0' + WeekdayOfDay(FloorDiv(now, 86400))), now);
        if (c == "C")
            return Category();
        if (c == "Z")
            return SeasonSwitch(now);
        if (kTotalLetters.find(c[0]) != std::string_view::npos ||
            kOverLimitLetters.find(c[0]) != std::string_view::npos) {
            return EnergyTotal(c[0], now);
        }
    }
    if (n == 2 && c[0] == '\\' && (c[1] == 'P' || c[1] == 'F' || c[1] == 'T'))
        return ClockReading('\\', c[1], EventTime(c[1]));
    if (n == 4 && c.substr(0, 2) == "30")
        return DayStartEnergy(c.substr(2), now);
    if (n == 4 && c[0] == '[')
        return MonthStartEnergy(c.substr(1), now);
    if (n == 4 && c.substr(0, 2) == "]R")
        return HolidayDate(c.substr(2));
    if (n == 5 && c[0] == '>')
        return Zone(c.substr(1));
    if (n == 4 && (c[0] == 'B' || c[0] == 'F'))
        return SwitchOnTime(c[0], c.substr(1));
    if (n == 5 && c[0] == '?')
        return ProfileRecord(c.substr(1), now);
    return Refusal('C');
}

// "N" in the echo place is the meter's refusal; the reason follows: P wrong password,
// C unknown command, A argument out of range.
Reading Meter::Refusal(char reason) const {
    return {std::string("N") + reason, {}};
}

Reading Meter::LinkCheck() const {
    return {"R" + Padded(static_cast<std::int64_t>(HashOf(setup_.seed, kSerial) % 100'000'000), 8), {}};
}

Reading Meter::TotalPower(std::int64_t now) const {
    const int p = curve_.At(now).p_total_w / 10;
    return {"M" + Padded(p, 5), Numbers({p / 100.0})};
}

Reading Meter::PhasePowers(std::int64_t now) const {
    const InstantValues v = curve_.At(now);
    std::string body = "36" + Padded(v.p_total_w, 5);
    for (int p : v.p_w)
        body += Signed(p);
    body += Padded(v.q_total_var, 5);
    for (int q : v.q_var)
        body += Signed(q);
    std::vector<double> values{v.p_total_w / 1000.0};
    for (int p : v.p_w)
        values.push_back(p / 1000.0);
    values.push_back(v.q_total_var / 1000.0);
    for (int q : v.q_var)
        values.push_back(q / 1000.0);
    return {std::move(body), Numbers(std::move(values))};
}

Reading Meter::CurrentsAndVoltages(std::int64_t now) const {
    const InstantValues v = curve_.At(now);
    std::string body = "37";
    std::vector<double> values;
    for (int i : v.i_tenth_ma) {
        body += Padded(i, 6);
        values.push_back(i / 10000.0);
    }
    for (int u : v.u_mv) {
        body += Padded(u, 6);
        values.push_back(u / 1000.0);
    }
    return {std::move(body), Numbers(std::move(values))};
}

Reading Meter::Frequency(std::int64_t now) const {
    const int f = curve_.At(now).f_centihz;
    return {"1F" + Padded(f, 4), Numbers({f / 100.0})};
}

// Power limit in kW; energy limit in kWh, 300 hours at the power limit.
Reading Meter::Limit(char command) const {
    const int value = command == 'L' ? limit_kw_ : limit_kw_ * 300;
    return {command + Padded(value, 6), Numbers({static_cast<double>(value)})};
}

Reading Meter::EnergyTotal(char command, std::int64_t now) {
    const EnergyTotals totals = energy_.At(now);
    const std::size_t total = kTotalLetters.find(command);
    const std::int64_t value = total != std::string_view::npos
                                   ? totals.tariff[total]
                                   : totals.over_limit[kOverLimitLetters.find(command)];
    return {command + Padded(value, 12), Numbers({value / 100.0})};
}

// "30" + day (0 today, 1 yesterday) + tariff index 0..3; the reading at the start of that day in
// whole Wh, after the tariff letter.
Reading Meter::DayStartEnergy(std::string_view argument, std::int64_t now) {
    const auto day = Digits(argument.substr(0, 1));
    const auto tariff = Digits(argument.substr(1, 1));
    if (!day || *day > 1 || !tariff || *tariff > 3)
        return Refusal('A');
    const std::int64_t start = (FloorDiv(now, 86400) - *day) * 86400;
    const std::int64_t wh = energy_.At(start).tariff[*tariff] / 100;
    return {"30" + std::string(argument) + kMonthTariffLetters[*tariff] + Padded(wh, 10),
            Numbers({static_cast<double>(wh)})};
}

// "[" + tariff letter + month: the reading at the start of the 1st of that month, this year or,
// for a month still to come, last year.
Reading Meter::MonthStartEnergy(std::string_view argument, std::int64_t now) {
    const std::size_t tariff = kMonthTariffLetters.find(argument[0]);
    const auto month = Digits(argument.substr(1));
    if (tariff == std::string_view::npos || !month || *month < 1 || *month > 12)
        return Refusal('A');
    const CivilTime today = CivilFromSeconds(now);
    const int year = *month <= today.month ? today.year : today.year - 1;
    const std::int64_t value = energy_.At(SecondsFromCivil({year, *month, 1})).tariff[tariff];
    return {"[" + Padded(value, 12), Numbers({value / 100.0})};
}

// Echo, one more character (day of week for the clock, the event letter otherwise) and
// hhmmssddmmyy.
Reading Meter::ClockReading(char echo, char second, std::int64_t seconds) const {
    const CivilTime t = CivilFromSeconds(seconds);
    std::string body{echo, second};
    body += Padded(t.hour, 2) + Padded(t.minute, 2) + Padded(t.second, 2) + Padded(t.day, 2) +
            Padded(t.month, 2) + Padded(t.year % 100, 2);
    return {std::move(body), {Expected::Kind::kDate, {}, FormatCivil(seconds)}};
}

// Power off, power on (5..604 minutes later) and cover opened: fixed moments of the meter's past.
std::int64_t Meter::EventTime(char which) const {
    auto moment = [&](int year, std::uint64_t salt) {
        const std::uint64_t h = HashOf(setup_.seed, salt);
        return SecondsFromCivil({year, static_cast<int>(1 + h % 12), static_cast<int>(1 + h / 12 % 28),
                                 static_cast<int>(h / 336 % 24), static_cast<int>(h / 8064 % 60),
                                 static_cast<int>(h / 483840 % 60)});
    };
    if (which == 'T')
        return moment(2021, kCoverOpened);
    const std::int64_t off = moment(2023, kSwitchOff);
    return which == 'F' ? off : off + 60 * (5 + static_cast<std::int64_t>(setup_.seed % 600));
}

Reading Meter::Category() const {
    const int category = static_cast<int>(setup_.seed % 100);
    return {"C" + Padded(category, 2), Numbers({static_cast<double>(category)})};
}

// The automatic switch flag, then the season the meter is in (S April..October, W otherwise).
Reading Meter::SeasonSwitch(std::int64_t now) const {
    const bool automatic = HashOf(setup_.seed, kAutoSeason) % 3 != 0;
    const int month = CivilFromSeconds(now).month;
    std::string body = "Z";
    body += automatic ? 'Y' : 'N';
    body += month >= 4 && month <= 10 ? 'S' : 'W';
    return {std::move(body), Numbers({automatic ? 1.0 : 0.0})};
}

Reading Meter::OutputMode() const {
    struct Mode {
        char latin;
        char cp1251;
        const char* text;
    };
    static constexpr Mode kModes[] = {
        {'T', 'T', "режим телеметрии"},
        {'F', 'F', "нагрузка отключена"},
        {'P', '\xD0', "режим поверки"},
        {'O', '\xCE', "нагрузка включена"},
        {'C', '\xD1', "контроль за мощностью нагрузки"},
    };
    const Mode& mode = kModes[HashOf(setup_.seed, kOutput) % 5];
    std::string body = "G";
    body += setup_.letters == ModeLetters::kLatin ? mode.latin : mode.cp1251;
    return {std::move(body), Text(mode.text)};
}

// Flags for the preferential, peak, main and penalty readings, each followed by its tariff
// number; two digits of display time; flags for the tariff sum, the date and the time.
Reading Meter::IndicatorModes() const {
    const std::uint64_t h = HashOf(setup_.seed, kIndicator);
    const int display_seconds = 5 + static_cast<int>(h >> 8) % 16;
    std::vector<double> values;
    auto flag = [&](int bit) {
        const bool on = (h >> bit & 1) != 0;
        values.push_back(on ? 1.0 : 0.0);
        return on ? 'Y' : 'N';
    };
    std::string body = "^";
    for (int bit = 0; bit < 4; ++bit) {
        body += flag(bit);
        body += static_cast<char>('1' + bit);
    }
    body += Padded(display_seconds, 2);
    for (int bit = 4; bit < 7; ++bit)
        body += flag(bit);
    values.push_back(display_seconds);
    return {std::move(body), Numbers(std::move(values))};
}

// "O" (allowed) or "N".
Reading Meter::OneTariffPermission(char command) const {
    const bool allowed = HashOf(setup_.seed, static_cast<std::uint64_t>(command)) % 2 != 0;
    const char yes = setup_.letters == ModeLetters::kLatin ? 'O' : '\xCE';
    return {std::string{command, allowed ? yes : 'N'}, Numbers({allowed ? 1.0 : 0.0})};
}

Reading Meter::HolidayDate(std::string_view argument) const {
    const auto slot = Digits(argument);
    if (!slot || *slot < 1 || *slot > 16)
        return Refusal('A');
    const std::string_view date = Holiday(*slot);
    return {"]" + std::string(date), Text(Colon(date))};
}

// ">" + day type + zone + month: start hhmm, three digits of minutes, tariff letter.
Reading Meter::Zone(std::string_view argument) const {
    const auto day_type = Digits(argument.substr(0, 1));
    const auto zone = Digits(argument.substr(1, 1));
    const auto month = Digits(argument.substr(2));
    if (!day_type || *day_type > 7 || !zone || *zone < 1 || *zone > 3 || !month || *month < 1 || *month > 12)
        return Refusal('A');
    const TariffZone z = TariffZones(*month, *day_type)[*zone - 1];
    const std::string start = HourMinute(z.start_minute);
    const std::string minutes = Padded(z.duration, 3);
    return {">" + start + minutes + kZoneTariffLetters[z.tariff - 1],
            Text(Colon(start) + " длительность " + minutes + " мин. " + std::to_string(z.tariff) + " тариф")};
}

// "B" (tariff 1) or "F" (tariff 2) + day type + month: hhmm, "0000" when the tariff is not used.
Reading Meter::SwitchOnTime(char command, std::string_view argument) const {
    const auto day_type = Digits(argument.substr(0, 1));
    const auto month = Digits(argument.substr(1));
    if (!day_type || *day_type > 7 || !month || *month < 1 || *month > 12)
        return Refusal('A');
    const int minute = SwitchOnMinute(command == 'B' ? 1 : 2, *month, *day_type);
    const std::string time = minute < 0 ? "0000" : HourMinute(minute);
    return {command + time, Text(Colon(time))};
}

std::optional<std::int64_t> Meter::ProfileHalfHour(int record, std::int64_t now) const {
    if (record < 1 || record > kProfileRecords)
        return std::nullopt;
    const bool odd_months = record <= kRecordsPerHalf;
    const int slot = (record - 1) % kRecordsPerHalf;
    const int day = slot / 48 + 1;
    const int minute_of_day = slot % 48 * 30;
    const CivilTime today = CivilFromSeconds(now);
    int year = today.year;
    int month = today.month;
    auto back = [&](int months) {
        month -= months;
        while (month < 1) {
            month += 12;
            --year;
        }
    };
    if ((month % 2 == 1) != odd_months)
        back(1);
    // Slots of days a month lacks keep what an older month of the same parity left there; within
    // a year every slot has a month with that day.
    for (;; back(2)) {
        if (day > DaysInMonth(year, month))
            continue;
        const std::int64_t start = SecondsFromCivil({year, month, day}) + minute_of_day * 60;
        if (start + 1800 <= now)
            return start / 1800;
    }
}

// "?" + status "0" + six hex digits of energy (0.1 Wh, 0.01 Wh with dtr) + four of power
// (10 W, 1 W with dtr). The expected text is the half hour's start as "dd.mm.yy hh:nn".
Reading Meter::ProfileRecord(std::string_view argument, std::int64_t now) const {
    const auto record = Digits(argument);
    const auto half_hour = record ? ProfileHalfHour(*record, now) : std::nullopt;
    if (!half_hour)
        return Refusal('A');
    const int p = curve_.HalfHourPower(*half_hour);
    const int scale = setup_.dtr ? 10 : 1;
    Expected expected = Numbers({p / 200.0, p / 100.0});
    const CivilTime t = CivilFromSeconds(*half_hour * 1800);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d.%02d.%02d %02d:%02d", t.day, t.month, t.year % 100, t.hour,
                  t.minute);
    expected.text = stamp;
    return {"?0" + Hex(50LL * p * scale, 6) + Hex(static_cast<std::int64_t>(p) * scale, 4),
            std::move(expected)};
}

}  // namespace metersim
