// The web interface as an operator meets it: metersim serves two meters (one silent), trelmo polls
// them headless with the web server on, and headless Chromium loads the pages and renders them, on
// a desktop and at a phone's width. Skipped when chromium is not installed.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/user_files.h"
#include "tests/support/wait_until.h"
#include "tests/trelmo/web/http_client.h"
#include "tests/trelmo/web/loopback.h"
#include "trelmo/model/meter_list_file.h"
#include "trelmo/model/settings_file.h"
#include "trelmo/model/tables.h"

namespace trelmo {
namespace {

using std::chrono::seconds;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

// Runs one program folder through the whole chain: the simulator's ready line yields the port that
// goes into the meter list, and list, settings and site must be on disk before trelmo starts.
// Pages are rendered only after plain HTTP requests show polled values, because a dumped page is a
// single snapshot that never gets a second look. Text is checked directly in the dumped DOM, while
// geometry comes from a probe page whose output is parsed into numbers. The patience limits each
// wait on its own, not the test as a whole.
const seconds kPatience{60};

// A page of the site shown in a frame of a given width; once it has loaded, the script lists where
// the parameter name and the value of each data row ended up. Its query: w=<width>&src=<page>.
constexpr char kLayoutProbe[] = R"(<!DOCTYPE html>
<html><body style="margin:0">
<script>
var query = new URLSearchParams(location.search);
var frame = document.createElement("iframe");
frame.style = "border:0;height:800px;width:" + query.get("w") + "px";
frame.onload = function () {
    var page = frame.contentDocument, root = page.documentElement, lines = [];
    lines.push("viewport " + root.clientWidth + " " + root.scrollWidth);
    page.querySelectorAll("tr").forEach(function (row) {
        if (row.cells.length != 5 || row.cells[0].tagName != "TD") return;
        var at = function (cell) {
            return Math.ceil(cell.getBoundingClientRect().right) + " " + getComputedStyle(cell).display;
        };
        lines.push("row " + at(row.cells[2]) + " " + at(row.cells[4]));
    });
    var out = document.createElement("pre");
    out.id = "layout";
    out.textContent = lines.join("\n");
    document.body.appendChild(out);
};
frame.src = query.get("src");
document.body.appendChild(frame);
</script>
</body></html>
)";

// Right edges are in pixels from the frame's left side, rounded up by the probe. The display
// values are computed styles, so "none" marks a hidden cell.
struct RowLayout {
    int name_right = 0;
    std::string name_display;
    int value_right = 0;
    std::string value_display;
};

// A scroll_width above viewport means the page scrolls sideways. The zeros and the empty list
// remain when the dump holds no probe output.
struct PageLayout {
    int viewport = 0;
    int scroll_width = 0;
    std::vector<RowLayout> rows;
};

// A dump with "viewport 390 390" and "row 120 block 380 block" gives widths 390 and 390 and one
// row with right edges 120 and 380.
PageLayout Parse_Layout(const std::string& dom) {
    PageLayout layout;
    std::smatch viewport;
    // The dump also contains the probe's script, where a quote follows "viewport "; requiring
    // digits there skips the source and finds only the result.
    if (std::regex_search(dom, viewport, std::regex("viewport (\\d+) (\\d+)"))) {
        layout.viewport = std::stoi(viewport[1]);
        layout.scroll_width = std::stoi(viewport[2]);
    }
    // Display values may carry a hyphen, as "table-cell" does, and an edge may be negative when a
    // cell lies left of the frame.
    const std::regex row("row (-?\\d+) ([a-z-]+) (-?\\d+) ([a-z-]+)");
    // The iterator keeps a pointer to the regex, so the regex has to be a named object that
    // outlives the loop.
    for (auto it = std::sregex_iterator(dom.begin(), dom.end(), row); it != std::sregex_iterator(); ++it)
        layout.rows.push_back({std::stoi((*it)[1]), (*it)[2], std::stoi((*it)[3]), (*it)[4]});
    return layout;
}

std::string Bin(const std::string& program) {
    const char* bin = std::getenv("TRELMO_BIN_DIR");
    return std::string(bin != nullptr ? bin : ".") + "/" + program;
}

std::optional<std::string> Chromium() {
    for (const char* name : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
        if (::access(name, X_OK) == 0)
            return std::string(name);
    }
    return std::nullopt;
}

// Port takes the IP address and PortTCP the number. Parameters move from a list counted from 0 to
// slots counted from 1: {1, 9, 12, 15} fills slots 1 to 4 and sets Kol_Params to 4.
TSET4TM Simulated_Meter(const std::string& name, const std::string& rus_name, const std::string& address,
                        int32_t port, const std::vector<int32_t>& params) {
    TSET4TM meter;
    meter.Name = name;
    meter.Rus_Name = rus_name;
    meter.Adress_SEB_2 = address;
    meter.Password = "00000";
    meter.Port = "127.0.0.1";
    meter.RTU_TCP = 1;
    meter.PortTCP = port;
    meter.Kol_Params = static_cast<int32_t>(params.size());
    for (std::size_t j = 0; j < params.size(); ++j)
        meter.Numbers_Of_Params_Which_IN_Opros.Set(j + 1, params[j]);
    return meter;
}

class WebE2eTest : public ::testing::Test {
  protected:
    // A skip here keeps the test body from running, so browser has a value whenever Rendered
    // dereferences it.
    void SetUp() override {
        browser = Chromium();
        if (!browser)
            GTEST_SKIP()
                << "chromium is not installed (apt-get install -y chromium): the browser test is skipped";
    }

    // The page as Chromium renders it: its DOM after parsing, in UTF-8.
    std::string Rendered(const std::string& path) {
        // A new profile for each call, starting with "chromium-1", keeps cache and state of one
        // page out of the next.
        const std::string profile = dir.File("chromium-" + std::to_string(++pages));
        std::filesystem::create_directory(profile);
        // The path is appended to the URL unchanged, so it must begin with a slash and be
        // percent-encoded already; web_port must be set before the first call.
        testsupport::ChildProcess chromium({*browser, "--headless", "--no-sandbox", "--disable-gpu",
                                            "--disable-quic", "--no-first-run",
                                            "--disable-background-networking", "--disable-component-update",
                                            "--disable-sync", "--user-data-dir=" + profile, "--dump-dom",
                                            "http://127.0.0.1:" + std::to_string(web_port) + path});
        // EXPECT is used because the fatal ASSERT macros cannot return from a function that yields
        // a string.
        EXPECT_TRUE(chromium.Started());
        // Output is read to its end before the exit is awaited, since a child can stall on a full
        // pipe that nobody drains.
        std::string dom = chromium.ReadAll(kPatience);
        EXPECT_EQ(chromium.Wait(kPatience), 0) << "chromium did not finish " << path;
        return dom;
    }

    std::optional<std::string> browser;
    testsupport::TempDir dir;
    int32_t web_port = 0;
    int pages = 0;
};

TEST_F(WebE2eTest, BrowserShowsPolledValuesAndTheConfiguration) {
    // Port 0 lets the system pick a free port, which only the ready line reveals.
    testsupport::ChildProcess sim({Bin("metersim"), "--tcp", "bus=127.0.0.1:0", "--meter", "bus:001:00000",
                                   "--meter", "bus:002:00000", "--fault", "bus:002=silent", "--freeze",
                                   "--time", "2025-03-05T14:07:00"});
    ASSERT_TRUE(sim.Started());
    // A timeout becomes an empty line, which then fails the match below with a readable message.
    // The string is named because the match results point into it.
    const std::string ready = sim.ReadLine(kPatience).value_or("");
    std::smatch bus;
    ASSERT_TRUE(std::regex_search(ready, bus, std::regex("bus=tcp:127\\.0\\.0\\.1:(\\d+)"))) << ready;
    const int32_t bus_port = std::stoi(bus[1]);

    Tables list;
    list.Resize_Meters(2);
    // Meters are counted from 1 here. Four parameters for M1 and one for M2 make the five data
    // rows that the layout checks count on.
    list.Meters[1] = Simulated_Meter("M1", "Ввод 1", "001", bus_port, {1, 9, 12, 15});
    list.Meters[2] = Simulated_Meter("M2", "Резерв", "002", bus_port, {1});
    list.Telefony[2].NomerTelefona = "+79001234567";
    ASSERT_EQ(Save_Cfg(list, dir.File(kMeterListFileName)), MeterListSave::Saved);
    Settings settings;
    settings.UseWebServer = true;
    web_port = testsupport::Free_Port();
    settings.Port_WebServ = web_port;
    ASSERT_TRUE(Save_Settings(settings, dir.File(kSettingsFileName), dir.File("SEB_2.val")));
    const char* source = std::getenv("TRELMO_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::filesystem::copy(std::filesystem::path(source) / "trelmo/web/site", dir.path() / "web",
                          std::filesystem::copy_options::recursive);
    // The probe is served by trelmo itself because a script may read a frame's document only when
    // both share one origin.
    dir.Write("web/layout_probe.html", kLayoutProbe);

    testsupport::Keep_User_Files_In(dir.path());
    testsupport::ChildProcess trelmo({Bin("trelmo"), "--headless", "--dir", dir.path().string()});
    ASSERT_TRUE(trelmo.Started());
    EXPECT_THAT(trelmo.ReadLine(kPatience).value_or(""), HasSubstr("polling on"));

    // Until the first passes are through: a number for M1, the lost link for the silent M2.
    testsupport::HttpClient client(web_port, "127.0.0.1", seconds(5));
    // Two decimals are required, so "-12.34" matches while a cell holding text or nothing does
    // not.
    const std::regex psum_value("<td>Psum</td><td>[^<]*</td><td>-?\\d+\\.\\d\\d</td>");
    const bool polled = testsupport::WaitUntil(
        [&] {
            // A failed request only means another try. These bodies are raw Windows-1251, hence
            // the escaped bytes, whereas Chromium's dumps are compared as UTF-8.
            const std::optional<testsupport::HttpAnswer> m1 = client.Get("/titek.php?p_ti=M1");
            const std::optional<testsupport::HttpAnswer> m2 = client.Get("/titek.php?p_ti=M2");
            return m1 && m2 && std::regex_search(m1->body, psum_value) &&
                   m2->body.find("\xCD\xE5\xF2 \xF1\xE2\xFF\xE7\xE8") != std::string::npos;  // "Нет связи"
        },
        kPatience);
    ASSERT_TRUE(polled) << "no polled values within " << kPatience.count() << " s";

    const std::string data = Rendered("/");
    EXPECT_THAT(data, HasSubstr("<title>Текущие данные. Web-интерфейс ОРС-сервера.</title>"));
    EXPECT_THAT(data, HasSubstr("Выберите счетчик"));
    // An option's text runs to the next tag: the line end is part of it.
    EXPECT_THAT(data, ContainsRegex("<option value=\"M1\">Ввод 1\\s*</option>"));
    EXPECT_TRUE(
        std::regex_search(data, std::regex("<td>Ввод 1</td><td>Psum</td><td>Мощность активная по сумме фаз "
                                           "\\([^)]*\\)</td><td>-?\\d+\\.\\d\\d</td>")));
    EXPECT_THAT(data, HasSubstr("<td>Резерв</td><td>Psum</td>"));
    EXPECT_THAT(data, HasSubstr("<td>Нет связи со счетчиком</td>"));

    // The empty value in selected="" is how a DOM is written out for a bare attribute, however the
    // page's source spells it.
    const std::string all = Rendered("/titek.php?p_ti=all");
    EXPECT_THAT(all, ContainsRegex("<option selected=\"\" value=\"all\">Все\\s*</option>"));
    for (const char* parameter : {"Psum", "Ia", "Ua", "F"})
        EXPECT_THAT(all, HasSubstr(std::string("<td>") + parameter + "</td>"));

    const std::string config = Rendered("/config.php");
    // The missing title is pinned on purpose of the check: giving this page a title makes the test
    // fail here.
    EXPECT_THAT(config, Not(HasSubstr("<title>")));
    EXPECT_THAT(config, HasSubstr("<td>M1</td><td>Ввод 1</td><td>001</td><td>127.0.0.1</td>"));
    EXPECT_THAT(config, HasSubstr("<td>+79001234567</td>"));
    EXPECT_THAT(config, HasSubstr("<a class=\"current\" href=\"config.php\">Конфигурация</a>"));

    // A phone shows every row's name and value (with its state) without scrolling sideways; a desktop
    // keeps the table.
    const std::string all_rows = "src=%2Ftitek.php%3Fp_ti%3Dall";
    // The encoded src keeps the inner query in one piece and decodes to "/titek.php?p_ti=all". The
    // frame's width, not the browser window's, drives the page's layout.
    const PageLayout phone = Parse_Layout(Rendered("/layout_probe.html?w=390&" + all_rows));
    // The count comes first and is fatal: without rows the loop would check nothing, and the
    // default widths would pass as 0 <= 0.
    ASSERT_EQ(phone.rows.size(), 5u) << "no layout from the probe";
    EXPECT_LE(phone.scroll_width, phone.viewport);
    for (const RowLayout& row : phone.rows) {
        // A cell with display "none" has an empty box with right edge 0, which would pass the
        // width checks, so visibility is tested separately.
        EXPECT_NE(row.name_display, "none");
        EXPECT_NE(row.value_display, "none");
        EXPECT_LE(row.name_right, phone.viewport);
        EXPECT_LE(row.value_right, phone.viewport);
    }
    const PageLayout desktop = Parse_Layout(Rendered("/layout_probe.html?w=1280&" + all_rows));
    ASSERT_EQ(desktop.rows.size(), 5u);
    for (const RowLayout& row : desktop.rows)
        EXPECT_EQ(row.value_display, "table-cell");
    EXPECT_TRUE(
        std::regex_search(data, std::regex("Значения прочитаны: \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d")));

    // trelmo is stopped while the simulator still serves its line; both must exit with status 0.
    EXPECT_EQ(trelmo.Terminate(kPatience), 0);
    EXPECT_EQ(sim.Terminate(kPatience), 0);
}

}  // namespace
}  // namespace trelmo
