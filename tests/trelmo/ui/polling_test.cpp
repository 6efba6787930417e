// Polling switched on and off from the window against metersim: a meter added through the dialog
// is polled over TCP and its grid rows fill while the window stays responsive.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>

#include <cstdlib>
#include <sstream>

#include "tests/support/child_process.h"
#include "tests/trelmo/ui/window_fixture.h"
#include "trelmo/ui/meter_dialog.h"

namespace trelmo::testing {
namespace {

// Initialised before main, so the environment is registered when the tests start. GoogleTest owns
// and deletes the object.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Limits both the wait for the simulator's ready line and the wait for the grid.
constexpr std::chrono::milliseconds kPatience{20'000};
constexpr int32_t kPsum = 1;
constexpr int32_t kF = 15;

// Starts one simulated meter per test. The simulator has to be ready before the window fixture is
// set up, because the test needs its port for the dialog.
class PollingWindowTest : public WindowTest {
  protected:
    void SetUp() override {
        const char* bin = std::getenv("TRELMO_BIN_DIR");
        ASSERT_NE(bin, nullptr) << "run through ctest, which sets TRELMO_BIN_DIR";
        // Port 0 lets the system choose a free one, and the simulator names it in its ready line.
        metersim = std::make_unique<testsupport::ChildProcess>(
            std::vector<std::string>{std::string(bin) + "/metersim", "--tcp", "line=127.0.0.1:0", "--meter",
                                     "line:001:00000", "--freeze"});
        ASSERT_TRUE(metersim->Started());
        const std::optional<std::string> ready = metersim->ReadUntil(
            [](const std::string& line) { return line.starts_with("ready "); }, kPatience);
        ASSERT_TRUE(ready) << "metersim did not get ready";
        // The port is what follows the last colon: a line ending in ":40123" gives 40123.
        port = std::stoi(ready->substr(ready->rfind(':') + 1));
        WindowTest::SetUp();
    }

    std::unique_ptr<testsupport::ChildProcess> metersim;
    int port = 0;
};

// Leaves the current row as it was when the number is not in the list.
void Choose(QListWidget& list, int32_t number) {
    for (int row = 0; row < list.count(); ++row)
        if (list.item(row)->data(Qt::UserRole).toInt() == number)
            list.setCurrentRow(row);
}

TEST_F(PollingWindowTest, AMeterAddedInTheDialogIsPolledAndItsGridFills) {
    // Starting from an empty list, the added meter is the only one and stands in row 0.
    Start_With({});
    In_Dialog(window->Meter_Dialog(), [this](TParamPC6806& dialog) {
        Child<QLineEdit>(dialog, "NamePC").setText("Sim");
        Child<QLineEdit>(dialog, "ME_Adress_SEB2").setText("001");
        Child<QLineEdit>(dialog, "Pwd").setText("00000");
        Child<QComboBox>(dialog, "Commport_").setCurrentText("127.0.0.1");
        Child<QCheckBox>(dialog, "CB_Use_TCP").setChecked(true);
        // Replaces the port the dialog proposes by the one the simulator got.
        Child<QSpinBox>(dialog, "SE_Tcp_port").setValue(port);
        for (const int32_t number : {kPsum, kF}) {
            Choose(Child<QListWidget>(dialog, "ListBoxAllPar"), number);
            Child<QPushButton>(dialog, "Button_Right").click();
        }
        Click_Button(dialog, "OK");
    });
    Top_Button("Add_PC").click();
    ASSERT_EQ(program->Control().tables.Kol_SET4TM, 1);
    Select(0);

    Top_Button("Opros").click();
    ASSERT_EQ(program->Control().Kol_Threads(), 1);
    // Cells are addressed by column, then row: column 1 has the name, 3 the value and 4 the
    // quality.
    ValueGrid& grid = window->Grid();
    // Rows: 1 "Alarm", 2 Psum, 3 F.
    ASSERT_TRUE(
        Serve_Until([&] { return !grid.Cell(3, 3).isEmpty() && !grid.Cell(3, 2).isEmpty(); }, kPatience))
        << "the grid did not fill";
    EXPECT_EQ(grid.Cell(1, 2), "Psum");
    EXPECT_EQ(grid.Cell(4, 3), "Good");
    EXPECT_EQ(grid.Cell(3, 1), "0.00");  // the meter answers
    // A lower bound is enough to tell a real reading from an empty or zero cell.
    EXPECT_GT(grid.Cell(3, 3).toDouble(), 40.0);

    Top_Button("Opros").click();
    // Checked without waiting, so the click itself must have ended the polling thread.
    EXPECT_EQ(program->Control().Kol_Threads(), 0);
    EXPECT_EQ(Top_Button("Opros").text(), "Начать опрос");
    EXPECT_TRUE(Top_Button("Add_PC").isEnabled());
}

}  // namespace
}  // namespace trelmo::testing
