// What the start and stop of polling do for the web interface and the hand-off files: the server
// starts with UseWebServer, sends what the tables hold at each request and says in the error log
// why it could not start; the hand-off timer writes one full period after the start and not after
// the stop.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "platform/codepage/cp1251.h"
#include "tests/support/temp_dir.h"
#include "tests/trelmo/app/polling_test_support.h"
#include "tests/trelmo/web/http_client.h"
#include "tests/trelmo/web/loopback.h"
#include "trelmo/app/polling_control.h"
#include "trelmo/model/meter_list_file.h"
#include "trelmo/model/settings_file.h"

namespace trelmo {
namespace {

using ::testing::HasSubstr;
using testing::Meter;
using ::testing::Not;
using testing::Ole;

class PollingWiringTest : public ::testing::Test {
  protected:
    // Polling is stopped first, then the gate is released, and the control goes while the clock,
    // call, grid and channels it was built with still exist. It is null when Start failed before
    // making it.
    ~PollingWiringTest() override {
        if (control) {
            control->Stop_Opros();
            channels.gate->Release();
            control.reset();
        }
    }

    // Settings and meters reach the control through files in the temporary directory, so both must
    // be saved before it is constructed and started.
    void Start(const Settings& settings) {
        Tables list;
        testing::Set_Meters(list, {Meter("M1", "COM1", {1, 9})});
        ASSERT_EQ(Save_Cfg(list, dir.File(kMeterListFileName)), MeterListSave::Saved);
        ASSERT_TRUE(Save_Settings(settings, dir.File(kSettingsFileName), dir.File("SEB_2.val")));
        control = std::make_unique<PollingControl>(dir.path(), clock, call, grid, channels.Factory());
        control->Start_Up();
    }

    // Existence is all this tells; a test that expects no second file has to remove the first.
    bool Handed_Off() const { return std::filesystem::exists(dir.path() / "SQL/TI.TI2"); }

    testsupport::TempDir dir;
    testing::SteppingClock clock;
    testing::QueuedMainThreadCall call;
    NullGridWriter grid;
    testing::ParkedChannels channels;
    std::unique_ptr<PollingControl> control;
};

TEST_F(PollingWiringTest, WebServerServesTheTablesFromTheStartOfPolling) {
    // The style sheet is in place before the server starts.
    std::filesystem::create_directories(dir.path() / "web/css");
    dir.Write("web/css/style.css", "p {}");
    Settings settings;
    settings.UseWebServer = true;
    settings.Port_WebServ = testsupport::Free_Port();
    Start(settings);
    testsupport::HttpClient client(settings.Port_WebServ);
    const std::optional<testsupport::HttpAnswer> page = client.Get("/titek.php");
    ASSERT_TRUE(page);
    EXPECT_THAT(page->body, HasSubstr("<td>M1</td><td>Psum</td>"));
    // The file was written without a line end; the server's answer has CR LF after the line.
    EXPECT_EQ(client.Get("/css/style.css")->body, "p {}\r\n");
    // Polling stopped: the server goes on.
    control->Stop_Opros();
    // Polling has ended, yet the same client still gets its answer.
    EXPECT_EQ(client.Get("/config.php")->status, 200);
}

TEST_F(PollingWiringTest, APageAskedForAgainShowsWhatWasWrittenMeanwhile) {
    Settings settings;
    settings.UseWebServer = true;
    settings.Port_WebServ = testsupport::Free_Port();
    Start(settings);
    testsupport::HttpClient client(settings.Port_WebServ);
    // Psum's comment names its unit, watts or kilowatts as the settings say.
    const std::string kilowatts = platform::Utf8ToCp1251("(кВт)");
    // The opening bracket matters: "(Вт)" does not occur inside "(кВт)", so the two texts can be
    // told apart. Both are converted because the page is compared as Windows-1251 bytes.
    const std::string watts = platform::Utf8ToCp1251("(Вт)");
    // Makes sure the units start as watts, otherwise the change below would change nothing.
    ASSERT_FALSE(control->settings.P_S_Q_kVt);
    EXPECT_THAT(client.Get("/titek.php")->body, HasSubstr(watts));
    control->Change_Units(true);
    const std::string again = client.Get("/titek.php")->body;
    EXPECT_THAT(again, HasSubstr(kilowatts));
    EXPECT_THAT(again, Not(HasSubstr(watts)));
}

TEST_F(PollingWiringTest, WebServerThatCannotStartIsOnlyLogged) {
    Settings settings;
    settings.UseWebServer = true;
    // Above 65535, the highest TCP port, so the start fails on any machine whatever ports are in
    // use.
    settings.Port_WebServ = 70000;
    Start(settings);
    // The one meter's polling thread is there although the web server is not.
    EXPECT_EQ(control->Kol_Threads(), 1);
    EXPECT_THAT(dir.Read("error_set4.log"),
                HasSubstr("web server: port 70000 is outside 1..65535 . Class Name = trelmo::WebServer\r\n"));
}

TEST_F(PollingWiringTest, HandOffOnePeriodAfterTheStartAndNotAfterTheStop) {
    Settings settings;
    settings.Arch_To_bd_SQL = true;
    settings.Interval_arch = 1;
    Start(settings);
    // The same time is passed at each step, so only the stepping clock can make the period run
    // out. The passed time is what the file shows as 05.03.2025 14:07:00.
    const double now = Ole(2025, 3, 5, 14, 7, 0);
    control->Timer_Step(now);
    EXPECT_FALSE(Handed_Off());
    // Interval_arch is 1, so one minute is exactly the period.
    clock.Sleep(std::chrono::minutes(1));
    control->Timer_Step(now);
    ASSERT_TRUE(Handed_Off());
    EXPECT_THAT(dir.Read("SQL/TI.TI2"), HasSubstr("TI1min_M1\r\n3\r\n05.03.2025 14:07:00\r\nPsum\r\n"));

    // Removed so that a file found after the stop could only be a new one.
    std::filesystem::remove(dir.path() / "SQL/TI.TI2");
    control->Stop_Opros();
    // Five periods, well past the point where a running timer would have written again.
    clock.Sleep(std::chrono::minutes(5));
    control->Timer_Step(now);
    EXPECT_FALSE(Handed_Off());
}

TEST_F(PollingWiringTest, NoHandOffWithTheSettingOff) {
    Start(Settings{});
    clock.Sleep(std::chrono::minutes(30));
    control->Timer_Step(Ole(2025, 3, 5, 14, 7, 0));
    // Looks for the directory, not just the file: with the default settings not even that is
    // created in half an hour.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "SQL"));
}

}  // namespace
}  // namespace trelmo
