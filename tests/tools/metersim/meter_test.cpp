/*
 * Checks the simulated meter's answers from the side of a program that polls it. Every catalogue
 * entry is sent as a request, the framed answer is decoded by helpers written here, and the result
 * is compared with the expected value the meter reports for the same moment. Other tests pin exact
 * frames, the agreement between power readings, the mapping of load profile records to half hours,
 * and the catalogue's numbering. Time is passed in as a parameter, so the results do not depend on
 * when the tests run.
 */
#include "tools/metersim/meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "tools/metersim/ascii_frame.h"
#include "tools/metersim/catalogue.h"
#include "tools/metersim/civil_time.h"

namespace metersim {
namespace {

// The text must be a valid civil time, because the parse result is dereferenced unchecked.
std::int64_t At(const char* text) {
    return *ParseCivil(text);
}

// Friday, a day before a holiday-free weekend.
const std::int64_t kFriday = At("2024-03-15T10:00:00");

Meter MakeMeter(std::uint32_t seed, ModeLetters letters = ModeLetters::kLatin, bool dtr = false) {
    return Meter({"001", "12345", seed, dtr, letters});
}

// Uses the address and password that MakeMeter sets, so a refusal in the answer concerns the
// command and not the login.
std::string Frame(Meter& meter, std::string_view command, std::int64_t now = kFriday) {
    return meter.Answer({"001", "12345", std::string(command)}, now);
}

// --- A poller's reading of answers, written from the answer layouts, to check that every answer
// decodes to what the meter says it should.

double Number(std::string_view text) {
    // The copy gives strtod a terminated string. The whole text has to convert: "12x" counts as 0,
    // not as 12.
    const std::string s(text);
    char* end = nullptr;
    const double value = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() ? value : 0;
}

// Skips the first k characters and drops the last three, which are two checksum digits and the
// carriage return. For "~001]01012E\r" and k = 5 the rest is "01012E\r", which leaves "0101". A
// rest of four characters or fewer is returned uncut.
std::string_view DataAfter(std::string_view a, std::size_t k) {
    std::string_view rest = a.substr(k);
    if (rest.size() > 4)
        rest.remove_suffix(3);
    return rest;
}

// The answer must be longer than this for its class to be decoded.
const std::map<int, std::size_t> kLongerThan = {
    {10, 9},  {11, 11}, {12, 9},  {14, 9},  {15, 14}, {16, 46}, {30, 18},
    {31, 8},  {32, 10}, {33, 15}, {34, 9},  {35, 8},  {40, 16}, {41, 16},
    {42, 16}, {43, 16}, {44, 17}, {45, 18}, {46, 19}, {47, 8},  {50, 16},
};

// A phase field starting at a 1-based position: six characters with a "-", else the five after it.
double PhaseField(std::string_view x, std::size_t position) {
    // The field takes six columns either way. For position 6 a minus at index 5 gives the number
    // in columns 5 to 10; otherwise column 5 is skipped and columns 6 to 10 are read.
    const std::size_t at = position - 1;
    return Number(x[at] == '-' ? x.substr(at, 6) : x.substr(at + 1, 5));
}

std::vector<double> PhasePowerFields(std::string_view a) {
    const std::string_view x = DataAfter(a, 6);
    // Eight fields fill 46 columns: a total of five characters and three phases of six, then the
    // same again. Index 0 is the first total and 1 to 3 its phases, index 4 the second total and 5
    // to 7 its phases. Catalogue entries pick from this order through value_index.
    std::vector<double> values{Number(x.substr(0, 5)), PhaseField(x, 6),        PhaseField(x, 12),
                               PhaseField(x, 18),      Number(x.substr(23, 5)), PhaseField(x, 29),
                               PhaseField(x, 35),      PhaseField(x, 41)};
    for (double& v : values)
        v /= 1000;
    return values;
}

std::string DateText(std::string_view a) {
    // Index 5 holds the day of the week and is skipped. In "~001D5100000150324D8\r" the text from
    // index 6 is "100000150324" once the three trailing characters are gone: hour, minute, second,
    // day, month, then year 24, read as 2024.
    std::string_view h = a.substr(6);
    if (h.size() > 13)
        h.remove_suffix(3);
    auto two = [&](std::size_t at) { return std::atoi(std::string(h.substr(at, 2)).c_str()); };
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", two(10) + 2000, two(8), two(6), two(0),
                  two(2), two(4));
    return text;
}

std::string Texts(std::string_view a, int answer_class) {
    // Taken before the class is known, which is harmless for the mode answers because the caller
    // has already checked the length, so substr stays in range.
    const std::string time = std::string(a.substr(5, 2)) + ":" + std::string(a.substr(7, 2));
    if (answer_class == 32)
        return time;
    if (answer_class == 33) {
        const std::map<char, std::string> tariffs = {
            {'B', "1 тариф"}, {'F', "2 тариф"}, {'L', "3 тариф"}, {'M', "4 тариф"}};
        // In "~001>0700600BEC\r" the time is "07" and "00", the length "600" at index 9, and the
        // tariff letter "B" at index 12. A letter missing from the map throws and so fails the
        // test.
        return time + " длительность " + std::string(a.substr(9, 3)) + " мин. " + tariffs.at(a[12]);
    }
    // Three of the modes have a second one-byte code beside the ASCII letter, so a meter gives the
    // same text with either letter set.
    const std::map<char, std::string> modes = {{'T', "режим телеметрии"},
                                               {'F', "нагрузка отключена"},
                                               {'P', "режим поверки"},
                                               {'\xD0', "режим поверки"},
                                               {'O', "нагрузка включена"},
                                               {'\xCE', "нагрузка включена"},
                                               {'C', "контроль за мощностью нагрузки"},
                                               {'\xD1', "контроль за мощностью нагрузки"}};
    return modes.at(a[5]);
}

// Turns an answer into the one number its catalogue entry stands for. Several entries can share a
// request and differ in answer_class or value_index, so the same frame may be decoded in different
// ways.
double Decoded(std::string_view a, const CatalogueEntry& entry) {
    // Positions count from 1, so yes(6) looks at a[5], the first character after a one-letter
    // echo.
    auto yes = [&](std::size_t position) { return a[position - 1] == 'Y' ? 1.0 : 0.0; };
    switch (entry.answer_class) {
        case 10:
            return Number(DataAfter(a, 5)) / 100;
        case 11:
            return Number(DataAfter(a, 6)) / 100;
        case 12:
            return Number(DataAfter(a, 5));
        case 14:
            return Number(DataAfter(a, 5)) / 100;
        case 15:
            return Number(DataAfter(a, 9));
        case 16:
            return PhasePowerFields(a).at(static_cast<std::size_t>(entry.value_index));
        case 17: {
            const std::string_view x = DataAfter(a, 6);
            const int k = entry.value_index;
            // Six fields of six characters: the first three have four decimals, the last three
            // have three. With k = 4 the field starts at column 24 and is divided by 1000.
            return Number(x.substr(static_cast<std::size_t>(k) * 6, 6)) / (k < 3 ? 10000 : 1000);
        }
        case 31:
            return Number(a.substr(5, 2));
        case 34:
            return yes(6);
        case 40:
            return yes(6);
        case 41:
            return yes(8);
        case 42:
            return yes(10);
        case 43:
            return yes(12);
        case 44:
            return yes(16);
        case 45:
            return yes(17);
        case 46:
            return yes(18);
        case 47:
            return a[5] == 'O' || a[5] == '\xCE' ? 1 : 0;
        case 50:
            return Number(a.substr(13, 2));
    }
    // Reached for classes without a number, such as the times of class 32. The failure is recorded
    // here because the returned 0 could otherwise equal an expected value.
    ADD_FAILURE() << "no numeric decoding for class " << entry.answer_class;
    return 0;
}

// The echo a poller demands: "M" for total power, none for the registers and the clock, else the
// first character of the command.
std::optional<char> DemandedEcho(const CatalogueEntry& entry) {
    // The special cases come before the general rule, which would give '=' for "=M". A request
    // such as "36" falls through to the last line and demands '3'.
    if (entry.request == "=M")
        return 'M';
    if (entry.answer_class == 14 && entry.request.size() == 1)
        return std::nullopt;
    if (entry.request == "D")
        return std::nullopt;
    return entry.request[0];
}

// One meter and one moment at which the whole catalogue is run. Together the rows cover both
// letter sets, odd and even seeds, a working day, a Sunday, a holiday and the last second of a
// year.
struct Situation {
    std::uint32_t seed;
    ModeLetters letters;
    const char* time;
};

TEST(Meter, EveryCatalogueEntryAnswersWithItsEchoAndDecodesToTheExpectedValue) {
    const Situation situations[] = {
        {12345, ModeLetters::kLatin, "2024-03-15T10:00:00"},  // odd seed: capacitive phase C
        {2024, ModeLetters::kCp1251, "2024-03-17T21:15:30"},  // a Sunday evening
        {77, ModeLetters::kLatin, "2024-03-08T12:00:00"},     // a holiday
        {4000000001u, ModeLetters::kCp1251, "2025-12-31T23:59:59"},
    };
    for (const Situation& s : situations) {
        Meter meter = MakeMeter(s.seed, s.letters);
        const std::int64_t now = At(s.time);
        for (const CatalogueEntry& entry : Catalogue()) {
            SCOPED_TRACE(entry.name + " seed " + std::to_string(s.seed) + " at " + s.time);
            // The answer and the expected value must be asked for with the same now, since
            // readings depend on the time.
            const std::string a = Frame(meter, entry.request, now);
            const Expected expected = meter.Read(entry.request, now).expected;
            ASSERT_EQ(a.substr(0, 4), "~001");
            // The checksum covers everything from the "~" up to the two digits themselves.
            ASSERT_EQ(a.substr(a.size() - 3), AsciiSum(a.substr(0, a.size() - 3)) + "\r");
            if (const auto echo = DemandedEcho(entry)) {
                EXPECT_EQ(a[4], *echo);
            }
            // The length has to be settled before decoding, because the helpers index and cut the
            // answer at fixed places. For class 17 the exact size is 6 characters of head, 36 of
            // fields and 3 of tail.
            if (entry.answer_class == 17)
                ASSERT_EQ(a.size(), 45u);
            else
                ASSERT_GT(a.size(), kLongerThan.at(entry.answer_class));
            switch (expected.kind) {
                case Expected::Kind::kNumber:
                    // A request can yield several values, and value_index chooses the one this
                    // entry names, on both sides of the comparison.
                    EXPECT_DOUBLE_EQ(Decoded(a, entry), expected.values.at(entry.value_index));
                    break;
                case Expected::Kind::kText:
                    EXPECT_EQ(Texts(a, entry.answer_class), expected.text);
                    break;
                case Expected::Kind::kDate:
                    EXPECT_EQ(DateText(a), expected.text);
                    break;
                case Expected::Kind::kNone:
                    ADD_FAILURE() << "an entry without a value";
            }
        }
    }
}

TEST(Meter, FixedAnswersAreExactFrames) {
    Meter meter = MakeMeter(12345);
    // In the schedule commands the first digit is the day of the week with 0 for Sunday, and the
    // last two are the month; after ">" the zone stands between them. The two characters before
    // the carriage return are the low byte of the sum of all earlier bytes, in hex: "~001NA" adds
    // up to 0x19E, hence "9E".
    const std::pair<const char*, const char*> cases[] = {
        {"]R01", "~001]01012E\r"},        // 1 January
        {"]R16", "~001]00002C\r"},        // unused holiday slot
        {">1101", "~001>0700600BEC\r"},   // Monday in January, zone 1: 07:00, 600 min, tariff 1
        {">0212", "~001>2300480LFA\r"},   // Sunday in December, zone 2: 23:00, 480 min, tariff 3
        {">1306", "~001>2300480LFA\r"},   // Monday in June, zone 3
        {">0101", "~001>0700960M00\r"},   // weekend zone 1 is tariff 4, letter M
        {"F106", "~001F200017\r"},        // tariff 2 starts 20:00 on summer working days
        {"B001", "~001B000011\r"},        // no tariff 1 on Sundays
        {"D", "~001D5100000150324D8\r"},  // Friday 15.03.24 10:00:00
        {"XX", "~001NCA0\r"},             // unknown command
        {"?0000", "~001NA9E\r"},          // record out of range
        {"]R17", "~001NA9E\r"},
        {">8101", "~001NA9E\r"},
    };
    for (const auto& [command, frame] : cases)
        EXPECT_EQ(Frame(meter, command), frame) << command;
    // "R" is a valid command, so the refusal comes from the wrong password and has its own letter,
    // P, unlike the C and A refusals above.
    EXPECT_EQ(meter.Answer({"001", "54321", "R"}, kFriday), "~001NPAD\r");
}

TEST(Meter, PowerAnswersAgreeWithEachOther) {
    for (std::uint32_t seed : {1u, 2u, 12345u, 999999u}) {
        Meter meter = MakeMeter(seed);
        const auto total = meter.Read("=M", kFriday).expected.values;
        const auto phases = meter.Read("36", kFriday).expected.values;
        const auto iu = meter.Read("37", kFriday).expected.values;
        EXPECT_DOUBLE_EQ(phases[0], total[0]);
        EXPECT_NEAR(phases[1] + phases[2] + phases[3], phases[0], 1e-9);
        EXPECT_NEAR(phases[5] + phases[6] + phases[7], phases[4], 1e-9);
        EXPECT_GT(phases[4], 0);
        // Index 7 is the third phase of the second group, and its sign is set by the lowest bit of
        // the seed: negative for 1, 12345 and 999999, positive or zero for 2.
        EXPECT_EQ(phases[7] < 0, (seed & 1) != 0) << "odd seeds have a capacitive phase C";
        for (int ph = 0; ph < 3; ++ph) {
            const double apparent_kva = std::hypot(phases[1 + ph], phases[5 + ph]);
            EXPECT_NEAR(iu[ph] * iu[3 + ph] / 1000, apparent_kva, 0.01) << "I * U = S on phase " << ph;
        }
        const std::string a = Frame(meter, "36");
        // 6 characters of head, 46 of fields and 3 of tail, the layout PhasePowerFields relies on.
        EXPECT_EQ(a.size(), 55u);
        EXPECT_EQ(a.substr(4, 2), "36");
    }
}

TEST(Meter, ProfileRecordsMapToHalfHoursOfThisAndThePreviousMonth) {
    Meter meter = MakeMeter(5);
    struct Case {
        int record;
        const char* holds;  // empty: nothing
    };
    // Each month takes 31 * 48 = 1488 records whatever its length. Record 692 is 691 half hours
    // after the start: 14 days and 19 half hours, so the 15th at 09:30. Slots that the newer month
    // has not reached, or has no such day for, still hold the month two before it.
    const Case cases[] = {
        {1, "2024-03-01T00:00:00"},
        {692, "2024-03-15T09:30:00"},  // ended exactly now
        {693, "2024-01-15T10:00:00"},  // not ended: still January's
        {1488, "2024-01-31T23:30:00"},
        {1489, "2024-02-01T00:00:00"},
        {1489 + 28 * 48, "2024-02-29T00:00:00"},
        {1489 + 29 * 48, "2023-12-30T00:00:00"},  // February has no 30th
        {2976, "2023-12-31T23:30:00"},
    };
    for (const Case& c : cases) {
        const auto half_hour = meter.ProfileHalfHour(c.record, kFriday);
        ASSERT_TRUE(half_hour) << c.record;
        // Half hours are counted from the same origin as civil seconds, so 1800 converts one to
        // the other.
        EXPECT_EQ(FormatCivil(*half_hour * 1800), FormatCivil(At(c.holds))) << c.record;
    }
    // Records run from 1 to 2 * 1488 = 2976; the numbers on either side give no half hour.
    EXPECT_FALSE(meter.ProfileHalfHour(0, kFriday));
    EXPECT_FALSE(meter.ProfileHalfHour(2977, kFriday));
}

TEST(Meter, ProfileRecordCarriesEnergyAndPowerOfItsHalfHour) {
    Meter plain = MakeMeter(5);
    Meter fine = MakeMeter(5, ModeLetters::kLatin, true);
    const LoadCurve curve(5);
    // The curve is built from the meter's seed, 5, which makes its power for the half hour the one
    // the meter must report.
    const int p = curve.HalfHourPower(At("2024-03-01T00:00:00") / 1800);
    char expected[32];
    // Energy takes six hex digits and power four. With p = 120 the energy is 6000, so the body is
    // "?0" followed by "001770" and "0078".
    std::snprintf(expected, sizeof expected, "?0%06X%04X", 50 * p, p);
    EXPECT_EQ(plain.Read("?0001", kFriday).body, expected);
    // The meter with the dtr flag reports both numbers ten times larger, for the same load.
    std::snprintf(expected, sizeof expected, "?0%06X%04X", 500 * p, 10 * p);
    EXPECT_EQ(fine.Read("?0001", kFriday).body, expected);
    const Expected e = plain.Read("?0001", kFriday).expected;
    EXPECT_EQ(e.text, "01.03.24 00:00");
    // Energy is half the power, as the period is half an hour: p = 120 gives a power of 1.20 and
    // an energy of 0.60.
    EXPECT_DOUBLE_EQ(e.values[0], 50.0 * p / 10000);
    EXPECT_DOUBLE_EQ(e.values[1], p / 100.0);
    // 4 characters of address part, 12 of body and 3 of tail.
    EXPECT_EQ(Frame(plain, "?0001").size(), 19u);
}

TEST(Meter, ClockFollowsTheGivenTime) {
    Meter meter = MakeMeter(5);
    EXPECT_EQ(meter.Read("D", At("2024-02-29T23:59:59")).expected.text, "2024-02-29 23:59:59");
    // After "D" comes 4 for Thursday, then time and date as pairs: 23 59 59, 29 02 24. The leap
    // day must survive in both forms.
    EXPECT_EQ(meter.Read("D", At("2024-02-29T23:59:59")).body, "D4235959290224");
}

TEST(Catalogue, RequestsAreThoseThePollerSends) {
    const std::vector<CatalogueEntry>& entries = Catalogue();
    // The schedule makes up most of this count: 8 days * 3 zones * 12 months fill entries 115 to
    // 402, and 2 tariffs * 8 days * 12 months fill 403 to 594.
    ASSERT_EQ(entries.size(), 594u);
    const std::pair<int, const char*> cases[] = {
        {1, "=M"},      {8, "36"},      {14, "37"},    {24, "N"},     {37, "[F01"}, {72, "[P12"},
        {73, "3010"},   {80, "3003"},   {82, "D"},     {85, "\\T"},   {96, "^S"},   {114, "]R16"},
        {115, ">0101"}, {402, ">7312"}, {403, "B001"}, {594, "F712"},
    };
    for (const auto& [number, request] : cases) {
        // Numbers start at 1 and have no gaps, so entry n sits at index n - 1.
        EXPECT_EQ(entries[number - 1].number, number);
        EXPECT_EQ(entries[number - 1].request, request) << number;
    }
    // The names carry the same indices as the requests: entry 402 is ">7312", which is day 7, zone
    // 3, month 12.
    EXPECT_EQ(entries[36].name, "E_nach_1_day_Mounth1_Tarif_2");
    EXPECT_EQ(entries[401].name, "Time_Tarif_Zone_N_3_Month_N_12_day_N_7");
    EXPECT_EQ(entries[593].name, "Time_On_Tarif_N_2_Month_N_12_day_N_7");
}

}  // namespace
}  // namespace metersim
