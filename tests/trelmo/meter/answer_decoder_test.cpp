/*
 * Checks how a meter's answer is turned into a value. Decode puts an answer into state.sr and
 * calls Decode_Answer for one catalogue entry; the result is the returned number, a text in
 * state.New_String_ValueInThread or a group of values in state.E_peresch, and state.Alarm tells of
 * a failure. An answer is "~", three address characters, an echo, data, two sum digits and a
 * carriage return. A wrong echo makes the decoder ask once for another answer, which the fixture
 * supplies and counts. State lives on between calls within a test, and several tests rely on that
 * to show that old results are cleared.
 */
#include "trelmo/meter/answer_decoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "platform/datetime/ole_date.h"
#include "tests/trelmo/meter/recording_log.h"

namespace trelmo {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Catalogue numbers used below.
constexpr int kPsum = 1;
constexpr int kPa = 2;
constexpr int kIa = 9;
constexpr int kF = 15;
constexpr int kEnergyLimit = 16;
constexpr int kESummTarif1 = 17;
constexpr int kEDayBegin = 77;
constexpr int kDataTimeCounter = 82;
constexpr int kKategoriya = 86;
constexpr int kSummerWinter = 87;
constexpr int kRegimOut = 88;
constexpr int kTimeInd = 96;
constexpr int kOdnotarifn = 97;
constexpr int kHoliday = 99;
constexpr int kTariffZone = 115;
constexpr int kTariffSwitch = 403;
constexpr int kMonthly = 25;

// Built on first use and then shared by the tests, so it is handed out as const.
const Catalogue& Params() {
    static const auto catalogue = [] {
        auto c = std::make_unique<Catalogue>();
        Build_Catalogue(*c, true);
        return c;
    }();
    return *catalogue;
}

// An answer with a correct sum: "~", three address characters, then echo and data.
std::string Answer(const std::string& echo_and_data) {
    // Close_Frame adds the two sum digits and the carriage return, so an answer is 7 characters
    // longer than the text given here, and that text starts at position 5, counted from 1.
    return Close_Frame("~001" + echo_and_data);
}

// The answer with its sum digits spoiled.
std::string Bad_Sum(std::string answer) {
    // The third character from the end is the first sum digit. "Z" is no hexadecimal digit, so the
    // sum cannot match by chance.
    answer[answer.size() - 3] = answer[answer.size() - 3] == 'Z' ? 'Y' : 'Z';
    return answer;
}

class DecodeTest : public ::testing::Test {
  protected:
    // Different divisors per kind of value make a mix-up visible: with Ki 40 and Ku 1 a raw 1000
    // gives 400 as total power, 40 as phase power and 4 as current.
    DecodeTest() {
        meter.Ki = 40;
        meter.Ku = 1;
        meter.Delitel_Psum = 100;
        meter.Delitel_E = 100;
        meter.Delitel_Pabc_Q = 1000;
        meter.Delitel_I = 10000;
    }

    // The callback stands for reading the line once more. It counts its calls, so tests can tell
    // whether the first answer was accepted.
    double Decode(int entry, const std::string& answer) {
        state.sr = answer;
        return Decode_Answer(Params()[entry], meter, kilowatts, state, log, [this] {
            ++reads;
            return second_answer;
        });
    }

    TSET4TM meter;
    bool kilowatts = true;
    AnswerState state;
    RecordingLog log;
    std::string second_answer;
    int reads = 0;
};

// 1234 * 40 * 1 / 100 = 493.6 in kilowatts; in watts the result is 1000 times larger.
TEST_F(DecodeTest, TotalActivePowerInKilowattsOrWatts) {
    EXPECT_DOUBLE_EQ(Decode(kPsum, Answer("M01234")), 493.6);
    EXPECT_FALSE(state.Alarm);
    kilowatts = false;
    EXPECT_DOUBLE_EQ(Decode(kPsum, Answer("M01234")), 493600);
}

// Ku * Ki is 6 here. The energy limit and the day-begin energy use no divisor (150 * 6 = 900),
// tariff and monthly energy are divided by 100 (12345 * 6 / 100 = 740.7), and frequency, category
// and indicator time ignore both ratios.
TEST_F(DecodeTest, NumericClasses) {
    meter.Ku = 2;
    meter.Ki = 3;
    EXPECT_DOUBLE_EQ(Decode(kF, Answer("1F4998")), 49.98);
    EXPECT_DOUBLE_EQ(Decode(kEnergyLimit, Answer("I00150")), 2 * 150 * 3);
    EXPECT_DOUBLE_EQ(Decode(kESummTarif1, Answer("E1234567")), 2 * 1234567 * 3 / 100.0);
    EXPECT_DOUBLE_EQ(Decode(kMonthly, Answer("[0012345")), 2 * 12345 * 3 / 100.0);
    EXPECT_DOUBLE_EQ(Decode(kEDayBegin, Answer("3000-000123")), 2 * 123 * 3);
    EXPECT_DOUBLE_EQ(Decode(kKategoriya, Answer("C42")), 42);
    EXPECT_DOUBLE_EQ(Decode(kTimeInd, Answer("^YNYNYNYN15YYY")), 15);
    EXPECT_FALSE(state.Alarm);
}

// Only powers are scaled to watts: the energy stays at 100 * 40 / 100 = 40.
TEST_F(DecodeTest, KilowattSwitchLeavesOtherClassesAlone) {
    kilowatts = false;
    EXPECT_DOUBLE_EQ(Decode(kF, Answer("1F4998")), 49.98);
    EXPECT_DOUBLE_EQ(Decode(kESummTarif1, Answer("E00100")), 40);
}

TEST_F(DecodeTest, IndicatorFlagsReadTheirOwnPosition) {
    struct FlagCase {
        int entry;
        std::size_t position;  // 1-based position of the flag in the answer
    };
    // Positions 14 and 15 hold the indicator time, which is why the flags jump from 12 to 16.
    const FlagCase cases[] = {{89, 6}, {90, 8}, {91, 10}, {92, 12}, {93, 16}, {94, 17}, {95, 18}};
    for (const auto& c : cases) {
        std::string body(16, 'N');  // answer positions 5..20
        body[0] = '^';
        // The body starts at position 5, so position 6 is body[1].
        body[c.position - 5] = 'Y';
        // Reading all seven entries for each single "Y" shows that an entry does not react to a
        // neighbour's flag.
        for (const auto& other : cases) {
            const double value = Decode(other.entry, Answer(body));
            EXPECT_EQ(value, other.entry == c.entry ? 1 : 0) << other.entry << " with Y at " << c.position;
        }
    }
    EXPECT_DOUBLE_EQ(Decode(kSummerWinter, Answer("ZY00")), 1);
    EXPECT_DOUBLE_EQ(Decode(kSummerWinter, Answer("ZN00")), 0);
}

TEST_F(DecodeTest, SingleTariffModeAcceptsLatinAndCodePageO) {
    EXPECT_DOUBLE_EQ(Decode(kOdnotarifn, Answer("<O00")), 1);
    // The literal is split because a hexadecimal escape takes in every hexadecimal digit after it,
    // so the zeros would become part of the character.
    EXPECT_DOUBLE_EQ(Decode(kOdnotarifn, Answer("<\xCE"
                                                "00")),
                     1);
    EXPECT_DOUBLE_EQ(Decode(kOdnotarifn, Answer("<Z00")), 0);
}

// The codes D0, CE and D1 are the Cyrillic letters that look like P, O and C in Windows-1251, and
// they must give the same texts as the Latin ones.
TEST_F(DecodeTest, OutputModeTexts) {
    const std::pair<std::string, std::string> cases[] = {
        {"T", "режим телеметрии"},
        {"F", "нагрузка отключена"},
        {"P", "режим поверки"},
        {"\xD0", "режим поверки"},
        {"O", "нагрузка включена"},
        {"\xCE", "нагрузка включена"},
        {"C", "контроль за мощностью нагрузки"},
        {"\xD1", "контроль за мощностью нагрузки"},
        {"X", ""},
    };
    for (const auto& [letter, text] : cases) {
        // An unknown letter must clear this text; otherwise the previous mode would look current.
        state.New_String_ValueInThread = "old";
        EXPECT_EQ(Decode(kRegimOut, Answer("G" + letter + "00")), 0);
        EXPECT_EQ(state.New_String_ValueInThread, text) << letter;
    }
}

// These classes deliver text and not a number. In ">0830120B" the digits are the time 08:30 and
// the length 120, and the last letter picks the tariff. An unknown letter leaves the tariff name
// empty but keeps the rest.
TEST_F(DecodeTest, HolidayTariffSwitchAndZoneTexts) {
    Decode(kHoliday, Answer("]0105X"));
    EXPECT_EQ(state.New_String_ValueInThread, "01:05");
    Decode(kTariffSwitch, Answer("B0730X"));
    EXPECT_EQ(state.New_String_ValueInThread, "07:30");
    const std::pair<char, std::string> tariffs[] = {
        {'B', "1 тариф"}, {'F', "2 тариф"}, {'L', "3 тариф"}, {'M', "4 тариф"}, {'P', ""}};
    for (const auto& [letter, name] : tariffs) {
        EXPECT_EQ(Decode(kTariffZone, Answer(std::string(">0830120") + letter)), 0);
        EXPECT_EQ(state.New_String_ValueInThread, "08:30 длительность 120 мин. " + name);
    }
    EXPECT_FALSE(state.Alarm);
}

// After "DD" come hour, minute, second, day, month and a two-digit year: 134559311223 is 13:45:59
// on 31.12.2023.
TEST_F(DecodeTest, MeterClockAsOleDate) {
    const double midnight = *platform::EncodeDateTime({2024, 1, 1});
    EXPECT_DOUBLE_EQ(Decode(kDataTimeCounter, Answer("DD000000010124")), midnight);
    const double afternoon = *platform::EncodeDateTime({2023, 12, 31, 13, 45, 59});
    EXPECT_DOUBLE_EQ(Decode(kDataTimeCounter, Answer("DD134559311223")), afternoon);
    EXPECT_FALSE(state.Alarm);
}

TEST_F(DecodeTest, InvalidClockFieldsGiveZeroWithoutAlarm) {
    // Hour 24, minute 60, second 60, 30 February, month 13, year 00 and two years that are not
    // plain digits. The frame itself is correct in each case, so only the value becomes 0.
    for (const char* fields : {"240000010124", "006000010124", "000060010124", "000000300224", "000000011324",
                               "000000010100", "0000000101-1", "00000001012x"}) {
        EXPECT_EQ(Decode(kDataTimeCounter, Answer(std::string("DD") + fields)), 0) << fields;
        EXPECT_FALSE(state.Alarm) << fields;
    }
}

// The call returns 0 and the values go to E_peresch from index 1; index 0 stays 0. Field 2 is -500
// * 40 / 1000 = -20 kilowatts, or -20000 watts.
TEST_F(DecodeTest, PowersPerPhaseFillTheGroupBuffer) {
    // Field 1 and 5 unsigned, the others with a sign slot; field 2 negative.
    const std::string x =
        std::string("01000") + "-00500" + " 00200" + "+00300" + "00400" + " 00010" + " 00020" + " 00030";
    ASSERT_EQ(x.size(), 46u);
    EXPECT_EQ(Decode(kPa, Answer("36" + x)), 0);
    EXPECT_FALSE(state.Alarm);
    // Ki 40, Ku 1, divisor 1000.
    EXPECT_THAT(state.E_peresch, ElementsAre(0, 40, -20, 8, 12, 16, 0.4, 0.8, 1.2));
    kilowatts = false;
    Decode(kPa, Answer("36" + x));
    EXPECT_DOUBLE_EQ(state.E_peresch[2], -20000);
}

// The exact length is 2 echo characters, six fields of 6 and 7 for the frame. Currents use Ki and
// their divisor (12345 * 40 / 10000 = 49.38); voltages use Ku and 1000 (220000 * 100 / 1000 =
// 22000).
TEST_F(DecodeTest, CurrentsAndVoltagesNeedExactly45Characters) {
    meter.Ku = 100;
    const std::string x =
        "012345"
        "000100"
        "020000"
        "220000"
        "230000"
        "240000";
    const std::string answer = Answer("37" + x);
    ASSERT_EQ(answer.size(), 45u);
    Decode(kIa, answer);
    EXPECT_FALSE(state.Alarm);
    EXPECT_THAT(state.E_peresch, ElementsAre(0, 49.38, 0.4, 80, 22000, 23000, 24000, 0, 0));

    for (const std::string& wrong : {Answer("37" + x.substr(1)), Answer("37" + x + "0")}) {
        // A correct answer first fills the group, so the zeros afterwards prove that the wrong
        // length cleared it.
        Decode(kIa, answer);
        Decode(kIa, wrong);
        EXPECT_THAT(state.E_peresch, Contains(0).Times(9)) << wrong.size();
        EXPECT_TRUE(state.Alarm) << wrong.size();
    }
}

TEST_F(DecodeTest, TruncatedPowerAnswerCutsItsFields) {
    // 47 characters: long enough for the class, too short for the last fields.
    const std::string answer =
        Answer("36" + std::string("01000") + " 00500" + " 00200" + " 00300" + "00400" + " 00010" + " 001");
    ASSERT_EQ(answer.size(), 47u);
    Decode(kPa, answer);
    EXPECT_FALSE(state.Alarm);
    EXPECT_DOUBLE_EQ(state.E_peresch[1], 40);
    EXPECT_DOUBLE_EQ(state.E_peresch[6], 0.4);
    // Field 7 is cut to " 001", so it reads as 1 and gives 1 * 40 / 1000 = 0.04. Nothing is left
    // for field 8, which becomes 0.
    EXPECT_DOUBLE_EQ(state.E_peresch[7], 0.04);
    EXPECT_DOUBLE_EQ(state.E_peresch[8], 0);
}

// A bad sum does not stop decoding: the caller gets the value or text together with the alarm and
// must look at the alarm before using it.
TEST_F(DecodeTest, BadSumStillDecodesButRaisesAlarm) {
    EXPECT_DOUBLE_EQ(Decode(kPsum, Bad_Sum(Answer("M01234"))), 493.6);
    EXPECT_TRUE(state.Alarm);
    EXPECT_THAT(log.lines, ElementsAre(" Ошибка контрольной суммы "));

    Decode(kHoliday, Bad_Sum(Answer("]0105X")));
    EXPECT_EQ(state.New_String_ValueInThread, "01:05");
    EXPECT_TRUE(state.Alarm);

    // Lower-case sum digits count as a bad sum.
    ASSERT_EQ(Answer("M00100"), "~001M001004D\r");
    // The characters before the sum add up to 589, which is 24D in hexadecimal, so the digits must
    // be "4D". The value is still 100 * 40 / 100 = 40.
    EXPECT_DOUBLE_EQ(Decode(kPsum, "~001M001004d\r"), 40);
    EXPECT_TRUE(state.Alarm);
}

TEST_F(DecodeTest, ShortAnswersFailAndKeepTheErrorCharacter) {
    state.FlagError = 0;
    EXPECT_EQ(Decode(kPsum, "~E1\r"), 0);
    EXPECT_TRUE(state.Alarm);
    // The character after "~" is kept as the error code. When only the carriage return follows, or
    // nothing at all, the earlier code stays.
    EXPECT_EQ(state.FlagError, 'E');
    EXPECT_EQ(Decode(kPsum, "~Q\r"), 0);
    EXPECT_EQ(state.FlagError, 'Q');
    EXPECT_EQ(Decode(kPsum, "~\r"), 0);
    EXPECT_EQ(state.FlagError, 'Q');
    EXPECT_EQ(Decode(kPsum, ""), 0);
    EXPECT_TRUE(state.Alarm);
    EXPECT_THAT(log.lines, ElementsAre(" Ошибка контрольной суммы ", " Ошибка контрольной суммы ",
                                       " Ошибка контрольной суммы "));
    // A short answer fails at once; another read is made only for a wrong echo.
    EXPECT_EQ(reads, 0);
}

TEST_F(DecodeTest, EchoNPassesTheEchoTest) {
    // A refusal carries no data; it reaches decoding and fails there.
    EXPECT_EQ(Decode(kPsum, Answer("N")), 0);
    EXPECT_TRUE(state.Alarm);
    EXPECT_EQ(reads, 0);
    EXPECT_THAT(log.lines, IsEmpty());
}

// Energy answers skip the echo test, so "Q" in place of "E" causes neither an alarm nor a second
// read.
TEST_F(DecodeTest, EnergyAnswersAreTakenWithAnyEcho) {
    EXPECT_DOUBLE_EQ(Decode(kESummTarif1, Answer("Q00100")), 40);
    EXPECT_FALSE(state.Alarm);
    EXPECT_EQ(reads, 0);
}

// The first answer is dropped entirely: 40 comes from the second one, which also replaces
// state.sr, and its correct sum leaves the alarm off.
TEST_F(DecodeTest, WrongEchoDecodesTheNextAnswer) {
    second_answer = Answer("M00100");
    EXPECT_DOUBLE_EQ(Decode(kPsum, Answer("I01234")), 40);
    EXPECT_FALSE(state.Alarm);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(state.sr, second_answer);
    EXPECT_THAT(log.lines, ElementsAre(" Принят не тот ответ I. должен быть M"));
}

TEST_F(DecodeTest, WrongEchoWithoutAnotherAnswerFails) {
    state.New_String_ValueInThread = "earlier text";
    EXPECT_EQ(Decode(kPsum, Answer("I01234")), 0);
    EXPECT_TRUE(state.Alarm);
    // The text is cleared on failure, so a caller cannot take an earlier text for the new result.
    EXPECT_EQ(state.New_String_ValueInThread, "");
    EXPECT_EQ(state.sr, "");
    EXPECT_THAT(log.lines, ElementsAre(" Принят не тот ответ I. должен быть M", " Length(sr) < 5 "));
}

TEST_F(DecodeTest, WrongEchoWithAShortNextAnswerFails) {
    // Three characters are too few for the second answer, and it is not asked for a third time.
    second_answer = "~0\r";
    EXPECT_EQ(Decode(kHoliday, Answer("M0105X")), 0);
    EXPECT_TRUE(state.Alarm);
    EXPECT_EQ(log.lines.back(), " Length(sr) < 5 ");
}

// The second answer is treated like a first one with a bad sum: its value is returned, but under
// alarm.
TEST_F(DecodeTest, WrongEchoWithABadNextSumDecodesUnderAlarm) {
    second_answer = Bad_Sum(Answer("M00100"));
    EXPECT_DOUBLE_EQ(Decode(kPsum, Answer("I01234")), 40);
    EXPECT_TRUE(state.Alarm);
}

TEST_F(DecodeTest, AnswerTooShortForItsClassFails) {
    // Right echo and sum, but no room for the data the class reads.
    const std::pair<int, std::string> cases[] = {{kPsum, "M0"},          {kF, "1F49"},
                                                 {kEnergyLimit, "I0"},   {kESummTarif1, "E0"},
                                                 {kEDayBegin, "300"},    {kDataTimeCounter, "DD00000001"},
                                                 {kKategoriya, "C"},     {kRegimOut, "G"},
                                                 {kHoliday, "]01"},      {kTariffZone, ">0830120"},
                                                 {kTimeInd, "^YNYNYNY"}, {kOdnotarifn, "<"},
                                                 {kSummerWinter, "ZY"},  {kPa, "36" + std::string(30, '0')}};
    // The length limit differs per class: the tariff zone text lacks only its final letter and
    // still fails. Nothing is logged, because sum and echo are correct, so the alarm is the only
    // sign.
    for (const auto& [entry, body] : cases) {
        state.New_String_ValueInThread = "earlier text";
        EXPECT_EQ(Decode(entry, Answer(body)), 0) << entry;
        EXPECT_TRUE(state.Alarm) << entry;
        EXPECT_EQ(state.New_String_ValueInThread, "") << entry;
    }
    EXPECT_THAT(log.lines, IsEmpty());
}

// A full clock answer has 21 characters: "DD", twelve field digits and 7 for the frame. With one
// digit missing the year is incomplete, and unlike an invalid date this raises the alarm.
TEST_F(DecodeTest, ClockAnswerOfTwentyCharactersFails) {
    // Dropping the sum leaves eleven field characters.
    const std::string answer = Answer("DD00000001012");
    ASSERT_EQ(answer.size(), 20u);
    EXPECT_EQ(Decode(kDataTimeCounter, answer), 0);
    EXPECT_TRUE(state.Alarm);
}

// An empty answer must also wipe the group, or the currents of the previous poll would pass for
// new ones.
TEST_F(DecodeTest, FailedGroupAnswerLeavesNoEarlierValues) {
    const std::string x =
        "012345"
        "000100"
        "020000"
        "220000"
        "230000"
        "240000";
    Decode(kIa, Answer("37" + x));
    ASSERT_NE(state.E_peresch[1], 0);
    Decode(kIa, "");
    EXPECT_THAT(state.E_peresch, Contains(0).Times(9));
}

// A divisor of 0 must give 0 and not an infinite value, for each of the four divisors.
TEST_F(DecodeTest, DivisorBelowOneGivesZero) {
    meter.Delitel_Psum = 0;
    meter.Delitel_E = 0;
    meter.Delitel_Pabc_Q = 0;
    meter.Delitel_I = 0;
    EXPECT_EQ(Decode(kPsum, Answer("M01234")), 0);
    EXPECT_EQ(Decode(kESummTarif1, Answer("E01234")), 0);
    Decode(kPa, Answer("36" + std::string("01000") + std::string(41, '1')));
    EXPECT_THAT(state.E_peresch, Contains(0).Times(9));
    Decode(kIa, Answer("37" + std::string(36, '1')));
    EXPECT_EQ(state.E_peresch[1], 0);
    EXPECT_NE(state.E_peresch[4], 0);  // voltages have a fixed divisor
}

// Entry 0 gives 0 and no alarm even though the answer is well formed, so its data does not reach
// the caller as a number.
TEST_F(DecodeTest, AlarmEntryDecodesToZero) {
    EXPECT_EQ(Decode(0, Answer("R00000")), 0);
    EXPECT_FALSE(state.Alarm);
}

}  // namespace
}  // namespace trelmo
