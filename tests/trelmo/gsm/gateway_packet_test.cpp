/*
 * Checks the packets that wrap meter frames for a GSM gateway, from the checksum and time codes up
 * to the filter that wraps requests and unwraps answers. A packet is a CRC24 of three bytes, a
 * number and a length of two bytes each with the low byte first, a port byte, the data and one
 * check byte. Wrapping counts up the modem's packet number, and unwrapping compares the answer
 * with it, so the tests wrap before they unwrap. Outcomes are left in the modem's Errors text, and
 * some faults also go to a log file.
 */
#include "trelmo/gsm/gateway_packet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/codepage/cp1251.h"
#include "platform/datetime/ole_date.h"
#include "tests/support/temp_dir.h"
#include "tests/trelmo/meter/fake_clock.h"
#include "trelmo/gsm/crc24.h"
#include "trelmo/gsm/gateway_filter.h"
#include "trelmo/meter/frame_log.h"

namespace trelmo {
namespace {

// Each number is cut to its low byte, so a check sum can be passed in as a plain sum.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string text;
    for (const int b : bytes)
        text += static_cast<char>(b);
    return text;
}

TEST(GatewayPacket, Crc24IsTheOpenPgpOne) {
    EXPECT_EQ(Crc24("123456789"), 0x21CF02u);
    // Without data the register keeps its starting value.
    EXPECT_EQ(Crc24(""), 0xB704CEu);
}

TEST(GatewayPacket, TimeCodes) {
    // The high digit of a code picks the unit (1, 10, 100 or 1000) and the low digit counts it,
    // dropping the rest: 1500 is 0x31, 99 is 0x19. 15000 reaches the largest count, 0x3F, and
    // 15001 gives 0x3C.
    const struct {
        int32_t v;
        uint8_t code;
    } cases[] = {{600, 0x26}, {4, 0x04},  {1500, 0x31}, {15000, 0x3F}, {15001, 0x3C}, {0, 0x00},
                 {9, 0x09},   {10, 0x11}, {99, 0x19},   {100, 0x21},   {999, 0x29},   {1000, 0x31}};
    for (const auto& c : cases)
        EXPECT_EQ(Encode_Time(c.v), c.code) << c.v;
}

class GatewayFilterTest : public ::testing::Test {
  protected:
    GatewayFilterTest() {
        // Modem 1 keeps the default type, a gateway; modem 2 is of another type, for which the
        // filter passes frames through.
        list.Kol_Modems = 2;
        list.Modems[2].TypeGSMmodem = kOtherGSMmodem;
    }

    std::string Unwrap(std::string_view s) { return filter.Unwrap_Packet(1, s); }
    std::string Errors() { return list.Modems[1].Errors; }
    // An answer packet from the gateway's meter port.
    static std::string Answer(uint16_t number, std::string_view data) {
        return Gateway_Packet(number, 1, data);
    }

    // Members are built in this order: the logs need the folder, clock and polling flag, and the
    // filter needs the list, clock and logs. The clock starts at 10:00:00, the time expected in
    // the log lines.
    testsupport::TempDir dir;
    FakeClock clock{*platform::EncodeDateTime({2024, 3, 5, 10, 0, 0, 0})};
    std::atomic<bool> polling_on{true};
    GsmLogs logs{true, dir.path(), clock, polling_on};
    ModemList list;
    GatewayFilter filter{list, clock, logs};
};

TEST_F(GatewayFilterTest, SetupPacketOfTheDefaultModemIsPacketOne) {
    // Number 1, length 4, port 0, then four data bytes. The check byte is the data sum less one:
    // 0x01 + 0x16 + 0x26 + 0x04 = 0x41, so 0x40.
    EXPECT_EQ(filter.Gateway_Setup_Packet(1),
              Bytes({0x27, 0xB7, 0xFC, 0x01, 0x00, 0x04, 0x00, 0x00, 0x01, 0x16, 0x26, 0x04, 0x40}));
    EXPECT_EQ(list.Modems[1].Nomer_Packeta, 1);
}

TEST_F(GatewayFilterTest, WrapsFramesForTheGatewayPortAndCountsToSixtyFiveThousand) {
    list.Modems[1].NomerPortaMerc228 = 2;
    const std::string packet = filter.Wrap_Packet(1, "#001");
    EXPECT_EQ(packet.substr(3, 5), Bytes({0x01, 0x00, 0x04, 0x00, 0x02}));
    // The sum of "#001" is 0xB4, so the check byte is 0xB3. Empty data sums to 0 and wraps to
    // 0xFF.
    EXPECT_EQ(packet.substr(8), "#001" + Bytes({('#' + '0' + '0' + '1' - 1) & 0xFF}));
    EXPECT_EQ(Read_Gateway_Header(packet)->number, 1);
    EXPECT_EQ(Gateway_Packet(7, 0, "").back(), '\xFF') << "empty data check";

    // After 65000 the number goes back to 1, not to 0. Meter frames and gateway commands share the
    // counter, so the next command is packet 2.
    list.Modems[1].Nomer_Packeta = 65000;
    EXPECT_EQ(Read_Gateway_Header(filter.Wrap_Packet(1, "x"))->number, 1);
    EXPECT_EQ(Read_Gateway_Header(filter.Wrap_Gateway_Command(1, "x"))->number, 2);
    EXPECT_EQ(filter.Wrap_Gateway_Command(1, "x")[7], 0) << "the gateway itself";

    // No modem, or another modem: frames pass unchanged and nothing is counted.
    EXPECT_EQ(filter.Wrap_Packet(0, "#001"), "#001");
    EXPECT_EQ(filter.Wrap_Packet(2, "#001"), "#001");
    EXPECT_EQ(filter.Unwrap_Packet(2, "~001"), "~001");
    EXPECT_EQ(list.Modems[2].Nomer_Packeta, 0);
    EXPECT_EQ(list.Modems[2].Errors, "Идет обмен");
}

TEST_F(GatewayFilterTest, UnwrapsTheAnswerToTheLastPacket) {
    filter.Wrap_Packet(1, "#001");
    // Moves the clock on from the sending, so the time stored below has to be that of the answer.
    clock.Sleep(std::chrono::seconds(5));
    EXPECT_EQ(Unwrap(Answer(1, "~001RA")), "~001RA");
    EXPECT_EQ(Errors(), "Успешно получен пакет N 1");
    EXPECT_DOUBLE_EQ(list.Modems[1].Last_Time_otvet_OK, clock.NowLocal());

    EXPECT_EQ(Unwrap(""), "");
    EXPECT_EQ(Errors(), "Нет ответа на запрос");
}

TEST_F(GatewayFilterTest, FaultyAnswersGiveNoData) {
    filter.Wrap_Packet(1, "#001");
    std::string bad_crc = Answer(1, "~001RA");
    // One flipped bit in the CRC is enough to refuse the packet.
    bad_crc[0] ^= 1;
    const std::string good = Answer(1, "~001RA");
    const struct {
        const char* name;
        std::string s;
        std::string error;
    } cases[] = {
        {"a valid packet of nine bytes", Answer(1, ""), "Идет обмен"},
        {"bad header CRC", bad_crc,
         "Ошибка контрольной суммый CRC24 в пакете N 0 . Пакет: " + Hex_Str(bad_crc)},
        {"shorter than its length", good.substr(0, good.size() - 1),
         "Ошибка контрольной суммый CRC24 в пакете N 0 . Пакет: " + Hex_Str(good.substr(0, good.size() - 1))},
        {"an older packet", Answer(7, "~001RA"), "Пришел пакет N7, а отправляли 1"},
    };
    for (const auto& c : cases) {
        // Number 7 is above the 1 that was sent and gives an empty text; a number below the last
        // one gives kLateAnswer instead, as tested further down.
        EXPECT_EQ(Unwrap(c.s), "") << c.name;
        EXPECT_EQ(Errors(), c.error) << c.name;
    }
}

TEST_F(GatewayFilterTest, SurplusBytesUpToSixAreKeptInTheData) {
    filter.Wrap_Packet(1, "#001");
    // The data runs from byte 8 to the last byte but one, whatever the length says. So the real
    // check byte (0xA1) lands in the data and the final "f" is dropped as if it were the check.
    EXPECT_EQ(Unwrap(Answer(1, "~001RA") + "abcdef"),
              "~001RA" + Bytes({'~' + '0' + '0' + '1' + 'R' + 'A' - 1}) + "abcde");
}

TEST_F(GatewayFilterTest, LateAnswerAsksForAnotherRead) {
    filter.Wrap_Packet(1, "#001");
    // The second frame is packet 2, so the answer to packet 1 is one behind and the awaited one
    // may still come.
    filter.Wrap_Packet(1, "#001");
    EXPECT_EQ(Unwrap(Answer(1, "~001RA")), kLateAnswer);
    EXPECT_EQ(Errors(), "Пришел пакет N1, а отправляли 2");
    EXPECT_EQ(dir.Read("Err_crc1.txt"),
              platform::Utf8ToCp1251("10:00:00 Пришел пакет N1, а отправляли 2\r\n"
                                     "10:00:00 Сейчас ещё раз попробую прочитать \r\n"));
}

TEST_F(GatewayFilterTest, TwoPacketsInOneReadGiveTheSecond) {
    filter.Wrap_Packet(1, "#001");
    filter.Wrap_Packet(1, "#001");
    // Each packet has 8 + 6 + 1 = 15 bytes. The 15 left after the first are too many to count as
    // surplus and are read as a second packet.
    const std::string both = Answer(1, "~001RA") + Answer(2, "~001M0");
    EXPECT_EQ(Unwrap(both), "~001M0");
    EXPECT_EQ(Errors(), "Успешно получен пакет N 2");
    EXPECT_TRUE(dir.Read("Err_crc1.txt")
                    .starts_with(platform::Utf8ToCp1251("10:00:00 много байт пришло в пакете N 1 . Пакет: " +
                                                        Hex_Str(both))));

    // A first packet without data: the second starts right after its nine bytes.
    EXPECT_EQ(Unwrap(Answer(1, "") + Answer(2, "~001M0")), "~001M0");

    std::string broken = Answer(1, "~001RA") + Answer(2, "~001M0");
    // Spoils the check byte of the second packet and adds a byte after it; the good first packet
    // is not returned in its place.
    broken.back() = 'x';
    broken += "y";
    EXPECT_EQ(Unwrap(broken), "");
    EXPECT_EQ(Errors(), "()Ошибка контрольной суммый CRC24 в пакете N 2 . Пакет: " + Hex_Str(broken));
}

TEST_F(GatewayFilterTest, NothingIsLoggedWithPollingOff) {
    polling_on = false;
    filter.Wrap_Packet(1, "#001");
    // The wrong number still gives no data; polling only decides about the log.
    EXPECT_EQ(Unwrap(Answer(5, "~001RA")), "");
    EXPECT_EQ(dir.Read("Err_crc1.txt"), "");
}

TEST(GatewayPacket, WholeAnswerEndsWithThePacketAwaited) {
    const std::string one = Gateway_Packet(3, 1, "~001RA");
    EXPECT_TRUE(Is_Whole_Gateway_Answer(one, 3));
    EXPECT_FALSE(Is_Whole_Gateway_Answer(one, 4)) << "a late answer: the awaited one may follow";
    EXPECT_TRUE(Is_Whole_Gateway_Answer(one + Gateway_Packet(4, 1, "~001M0"), 4));
    // One byte short of its length, a packet is not whole, so a reader would go on waiting.
    EXPECT_FALSE(Is_Whole_Gateway_Answer(one.substr(0, one.size() - 1), 3));
    EXPECT_FALSE(Is_Whole_Gateway_Answer("~001RA\r", 3));
}

}  // namespace
}  // namespace trelmo
