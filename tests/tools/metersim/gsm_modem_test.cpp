/*
 * Drives a simulated GSM modem with the bytes a calling program would send and checks its replies,
 * both in command mode and inside a call. Two telephone numbers on the modem's line lead to one
 * site line that carries a single meter. Bytes go in through Exchange, which also moves the steady
 * time on, so no test waits in real time. Packets from a gateway call are unpacked with
 * ScanGatewayFrame, whose size tells where the next packet in the same reply begins.
 */
#include "tools/metersim/gsm_modem.h"

#include <gtest/gtest.h>

#include "tools/metersim/ascii_frame.h"
#include "tools/metersim/civil_time.h"
#include "tools/metersim/gateway_frame.h"

namespace metersim {
namespace {

using std::chrono::seconds;

// A GSM line dialling "100" (a gateway in front of meter 001) and "200" (a modem in front of it).
class GsmModemTest : public ::testing::Test {
  protected:
    GsmModemTest() : clock_([] { return *ParseCivil("2024-03-15T10:00:00"); }) {
        gsm_.endpoint.kind = EndpointKind::kGsm;
        gsm_.endpoint.creg = 5;
        site_.bus.Add({"001", "00000", 1});
        // The answers are used up one per dial: the first ATD100 is busy, the second connects.
        gsm_.telephones.push_back(
            {{"gsm", "100", "site", true, {DialAnswer::kBusy, DialAnswer::kConnect}}, &site_});
        gsm_.telephones.push_back({{"gsm", "200", "site", false}, &site_});
    }

    // Sends the bytes and takes everything the modem has to say within the next minute.
    std::string Exchange(GsmModem& modem, std::string_view bytes) {
        modem.Receive(bytes, now_);
        now_ += seconds(60);
        return modem.TakeDue(now_);
    }

    // The telephones in gsm_ hold the address of site_, so both lines must live as long as the
    // modem under test.
    Line gsm_{{}, Bus(0), LineMode::kNormal, 0, {}};
    Line site_{{}, Bus(0), LineMode::kNormal, 0, {}};
    SimClock clock_;
    SteadyTime now_{};
};

TEST_F(GsmModemTest, AnswersCommandsAndRegistration) {
    GsmModem modem(gsm_, clock_);
    EXPECT_EQ(Exchange(modem, "AT\r"), "AT\r\r\nOK\r\n");
    EXPECT_EQ(Exchange(modem, "AT+CBST=71,0,1\r"), "AT+CBST=71,0,1\r\r\nOK\r\n");
    EXPECT_EQ(Exchange(modem, "AT+CREG?\r"), "AT+CREG?\r\r\n+CREG: 0,5\r\n\r\nOK\r\n");
    EXPECT_EQ(Exchange(modem, "ATD999\r"), "ATD999\r\r\n\r\nNO CARRIER\r\n");
}

TEST_F(GsmModemTest, GatewayCallCarriesMeterFramesInPackets) {
    GsmModem modem(gsm_, clock_);
    // Dialling twice walks through the two scripted answers of number 100.
    EXPECT_EQ(Exchange(modem, "ATD100\r"), "ATD100\r\r\n\r\nBUSY\r\n");
    EXPECT_EQ(Exchange(modem, "ATD100\r"), "ATD100\r\r\n\r\nCONNECT 9600\r\n");

    // This packet goes to port 0, not to the meter's port 1, and comes back unchanged.
    const std::string setup = BuildGatewayFrame({1, 0, "\x01\x16\x26\x04"});
    EXPECT_EQ(Exchange(modem, setup), setup);
    const std::string request = MakeRequest("001", "00000", "R");
    const FrameScan answer = ScanGatewayFrame(Exchange(modem, BuildGatewayFrame({2, 1, request})));
    ASSERT_EQ(answer.state, FrameState::kWhole);
    EXPECT_EQ(answer.frame.number, 2);
    EXPECT_EQ(answer.frame.port, 1);
    EXPECT_TRUE(answer.frame.data.starts_with("~001R"));

    // The escape leaves the call's data mode, which is why ATH is then taken as a command and
    // echoed.
    EXPECT_EQ(Exchange(modem, "+++"), "\r\nOK\r\n");
    EXPECT_EQ(Exchange(modem, "ATH\r"), "ATH\r\r\nOK\r\n");
    EXPECT_EQ(Exchange(modem, BuildGatewayFrame({3, 1, request})), "") << "no call";
}

TEST_F(GsmModemTest, ModemCallPassesFramesThrough) {
    GsmModem modem(gsm_, clock_);
    Exchange(modem, "ATD200\r");
    EXPECT_TRUE(Exchange(modem, MakeRequest("001", "00000", "R")).starts_with("~001R"));
}

TEST_F(GsmModemTest, GatewayFaults) {
    const std::string request = MakeRequest("001", "00000", "R");
    // Scripts a single connecting answer and builds a new modem for each fault, so packet numbers
    // and dial attempts of one case do not carry into the next.
    const auto answers = [&](GatewayFault fault) {
        gsm_.telephones[0].call.fault = fault;
        gsm_.telephones[0].call.answers = {DialAnswer::kConnect};
        GsmModem modem(gsm_, clock_);
        Exchange(modem, "ATD100\r");
        std::string first = Exchange(modem, BuildGatewayFrame({5, 1, request}));
        return std::pair(first, Exchange(modem, BuildGatewayFrame({6, 1, request})));
    };
    EXPECT_EQ(ScanGatewayFrame(answers(GatewayFault::kBadCrc).first).state, FrameState::kBad);
    // The request was numbered 5 and the faulty reply carries 12, which is 7 more.
    EXPECT_EQ(ScanGatewayFrame(answers(GatewayFault::kWrongNumber).first).frame.number, 12);

    // Each reply holds two packets. Request 5 brings an empty packet 4 and then packet 5; request
    // 6 brings packet 5 again and then 6, so a reader has to skip the packet whose number is one
    // too low.
    const auto [first, second] = answers(GatewayFault::kTwoPackets);
    const FrameScan empty = ScanGatewayFrame(first);
    EXPECT_EQ(empty.frame.number, 4);
    EXPECT_EQ(ScanGatewayFrame(first.substr(empty.size)).frame.number, 5);
    const FrameScan late = ScanGatewayFrame(second);
    EXPECT_EQ(late.frame.number, 5);
    EXPECT_EQ(ScanGatewayFrame(second.substr(late.size)).frame.number, 6);
}

}  // namespace
}  // namespace metersim
