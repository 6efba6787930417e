// What the window shows of the state of the values at a glance: bad rows, meters without a link,
// polling stopped or held by a profile download; and the grid's columns, sized so that every column
// of a meter's values stays readable, with the window's layout kept between starts.

#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QTableWidget>

#include "tests/trelmo/ui/window_fixture.h"

namespace trelmo::testing {
namespace {

// The application object comes from window_test.cpp, in the same executable.
using WindowStateTest = WindowTest;

// A serial port that no machine has: polling runs, but the meter is never reached.
TSET4TM Unreachable_Meter(const std::string& Name, const std::vector<int32_t>& params) {
    // The port is overwritten afterwards because Meter_Named gives every meter the same COM1,
    // which might exist on the machine running the tests.
    TSET4TM meter = Meter_Named(Name, params);
    meter.Port = "\\\\.\\COM255";
    return meter;
}

// Child throws when no label has this object name, so a renamed control ends the test with a
// message instead of a null dereference.
QLabel& State(TOPCForm& window) {
    return Child<QLabel>(window, "Polling_State");
}

TEST_F(WindowStateTest, TheTopBarSaysWhenPollingIsStoppedOrHeldByAProfileDownload) {
    Start_With({Unreachable_Meter("M1", {1})});
    window->Refresh_Status();
    EXPECT_TRUE(State(*window).isVisible());
    EXPECT_EQ(State(*window).text(), kPollingStopped);

    // The click must hide the label by itself: no events are served and Refresh_Status has not run
    // before the next check. The second check then shows that a refresh agrees with the switch.
    Top_Button("Opros").click();
    EXPECT_FALSE(State(*window).isVisible());
    window->Refresh_Status();
    EXPECT_FALSE(State(*window).isVisible());

    Child<QAction>(*window, "Request_Profiles").trigger();
    window->Refresh_Status();
    EXPECT_TRUE(State(*window).isVisible());
    EXPECT_EQ(State(*window).text(), kProfileDownload);

    // The profile request is still outstanding here, so the stopped text has to take precedence
    // over the download text, again without waiting for a refresh.
    Top_Button("Opros").click();
    EXPECT_EQ(State(*window).text(), kPollingStopped);
}

TEST_F(WindowStateTest, AMeterWhoseLinkCheckFailedIsMarkedInTheListUntilItAnswers) {
    Start_With({Meter_Named("M1"), Meter_Named("M2")});
    Tables& tables = program->Control().tables;
    // Ten zeroed values make tags 3 and 4 valid indexes. Alarm_Tag_OPC is an index into Values,
    // where 0 leaves the meter unmarked and 1 means its link check failed, so setting Values[4]
    // marks M2 alone.
    tables.Values.assign(10, 0);
    tables.Meters[1].Alarm_Tag_OPC = 3;
    tables.Meters[2].Alarm_Tag_OPC = 4;
    tables.Values[4] = 1;
    window->Refresh_Status();
    // These references are used again after the second Refresh_Status, so the refresh has to
    // change the items in place; rebuilding the list there would leave them dangling.
    const QListWidgetItem& m1 = *window->List()->item(0);
    const QListWidgetItem& m2 = *window->List()->item(1);
    EXPECT_TRUE(m1.icon().isNull());
    EXPECT_FALSE(m2.icon().isNull());
    EXPECT_EQ(m2.toolTip(), kNoLinkTip);
    EXPECT_EQ(m2.text(), "M2");  // the list's text stays as it is

    tables.Values[4] = 0;
    window->Refresh_Status();
    EXPECT_TRUE(m2.icon().isNull());
    EXPECT_TRUE(m2.toolTip().isEmpty());
}

TEST_F(WindowStateTest, ABadRowIsGreyedWholeAndClearsWhenGoodAgain) {
    Start_With({Meter_Named("M1", {1, 15})});
    Select(0);
    ValueGrid& grid = window->Grid();
    // ValueGrid counts the header as row 0, while the QTableWidget beneath counts data rows only.
    // Grid row 2, the first parameter after Alarm, is therefore table row 1 in the checks below.
    grid.Set_Cell(ValueGrid::kValueColumn, 2, "0.00");
    grid.Set_Cell(ValueGrid::kStatusColumn, 2, "Bad");
    grid.Set_Cell(ValueGrid::kFlagColumn, 2, "01");  // a cell made after the row turned bad
    grid.Set_Cell(ValueGrid::kStatusColumn, 3, "Good");
    EXPECT_TRUE(grid.Bad_Row(2));
    EXPECT_FALSE(grid.Bad_Row(3));
    const QTableWidget& table = *grid.Widget();
    // The colour is taken from the status cell and the other cells are compared with it, so the
    // shade may change without breaking the test.
    const QColor bad = table.item(1, ValueGrid::kStatusColumn)->background().color();
    for (int column = 0; column < table.columnCount(); ++column) {
        // A bad row needs an item in every column, including those nobody wrote to, because a
        // column without an item has no background to grey.
        ASSERT_NE(table.item(1, column), nullptr) << column;
        EXPECT_EQ(table.item(1, column)->background().color(), bad) << column;
    }
    EXPECT_EQ(table.item(2, ValueGrid::kStatusColumn)->background().style(), Qt::NoBrush);
    EXPECT_EQ(grid.Cell(ValueGrid::kStatusColumn, 2), "Bad");  // the status text stays

    // Rewriting the status alone has to clear the whole row, so the check below looks at the flag
    // cell, not at the status cell just written.
    grid.Set_Cell(ValueGrid::kStatusColumn, 2, "Good");
    EXPECT_FALSE(grid.Bad_Row(2));
    EXPECT_EQ(table.item(1, ValueGrid::kFlagColumn)->background().style(), Qt::NoBrush);
}

TEST_F(WindowStateTest, ValuesShowOneNumberOfDecimalsAndNoClockOf1899) {
    Start_With({Meter_Named("M1", {1})});
    Select(0);
    ValueGrid& grid = window->Grid();
    // Text that reads as a number gets two decimals and is right-aligned; real dates and other
    // text stay as written. 30.12.1899 is day zero of the date count, so a date value of 0 would
    // show as that day, and it is blanked instead.
    const struct {
        const char* written;
        const char* shown;
        bool right;
    } cases[] = {
        {"3.63", "3.63", true},
        {"3.5430", "3.54", true},  // a group answer's four decimals
        {"-12.0050", "-12.01", true},
        {"230", "230.00", true},
        {"30.12.1899", "", false},  // a clock never read
        {"30.12.1899 12:00:00", "", false},
        {"05.01.2027 05:10:00", "05.01.2027 05:10:00", false},
        {"SN 0042", "SN 0042", false},
    };
    for (const auto& c : cases) {
        // All cases go through the same cell, so the alignment must be reset as well as set: "230"
        // leaves it right-aligned, and the blanked date after it must not be.
        grid.Set_Cell(ValueGrid::kValueColumn, 2, c.written);
        EXPECT_EQ(grid.Cell(ValueGrid::kValueColumn, 2), c.shown) << c.written;
        const int alignment = grid.Widget()->item(1, ValueGrid::kValueColumn)->textAlignment();
        EXPECT_EQ((alignment & Qt::AlignRight) != 0, c.right) << c.written;
    }
}

TEST_F(WindowStateTest, AParameterOfTextShowsItsValueAsItCame) {
    constexpr int32_t kText = 88;  // a catalogue entry of type text
    Start_With({Meter_Named("M1", {1, kText})});
    // Guards the premise: if this entry were not text in the program's own catalogue, the loop
    // below would be testing the numeric rule.
    ASSERT_EQ((*program->View().Params)[kText].vtDataType, kVtBstr);
    Select(0);
    ValueGrid& grid = window->Grid();
    // Under the numeric rule "30.12.1899" would become blank and "3.5430" would become "3.54"; in
    // a text parameter's row both survive, as does a leading zero.
    for (const char* text : {"0123456789", "30.12.1899", "3.5430"}) {
        grid.Set_Cell(ValueGrid::kValueColumn, 3, text);
        EXPECT_EQ(grid.Cell(ValueGrid::kValueColumn, 3), text);
    }
    // Row 2 holds parameter 1 of the same meter and still rounds, so the rule is chosen by the
    // row's parameter and not for the grid as a whole.
    grid.Set_Cell(ValueGrid::kValueColumn, 2, "3.5430");
    EXPECT_EQ(grid.Cell(ValueGrid::kValueColumn, 2), "3.54");
}

TEST_F(WindowStateTest, AtTheDefaultSizeEveryColumnUpToTheFlagIsInViewAndTheMarkIsVisible) {
    // Parameters with long descriptions.
    Start_With({Meter_Named("M1", {1, 2, 3, 4, 9, 12, 15, 17, 82})});
    window->resize(1200, 700);
    Select(0);
    // The resize reaches the layout through events; measuring before they are served could read
    // the old widths.
    QApplication::processEvents();
    const QTableWidget& table = *window->Grid().Widget();
    ASSERT_EQ(table.horizontalHeaderItem(ValueGrid::kFlagColumn)->text(), "Флаг");
    // Left edge in viewport coordinates plus width gives the right edge, which must lie within the
    // viewport for the flag to be seen without scrolling.
    const int flag_right =
        table.columnViewportPosition(ValueGrid::kFlagColumn) + table.columnWidth(ValueGrid::kFlagColumn);
    EXPECT_LE(flag_right, table.viewport()->width());
    const QFontMetrics metrics = table.fontMetrics();
    EXPECT_GE(table.columnWidth(ValueGrid::kFlagColumn), metrics.horizontalAdvance("Флаг"));
    EXPECT_GE(table.columnWidth(ValueGrid::kMarkerColumn), metrics.horizontalAdvance("*") + 8);
    EXPECT_GE(table.columnWidth(ValueGrid::kValueColumn), metrics.horizontalAdvance("00.00.0000 00:00:00"));
    for (int row = 0; row < table.rowCount(); ++row) {
        // A cell that was never filled has no item and returns null, so such rows are skipped.
        if (const QTableWidgetItem* name = table.item(row, 1)) {
            EXPECT_GE(table.columnWidth(1), metrics.horizontalAdvance(name->text()))
                << name->text().toStdString();
        }
    }
}

TEST_F(WindowStateTest, TheWindowKeepsItsSizeAndSplitterForTheNextStart) {
    Start_With({});
    window->resize(1000, 640);
    auto& splitter = Child<QSplitter>(*window, "Splitter");
    splitter.setSizes({333, 600});
    QApplication::processEvents();
    // The sizes are read back because QSplitter shares out the space it really has: 333 and 600
    // are a request, and the window is 1000 wide.
    const QList<int> sizes = splitter.sizes();
    window->close();

    // Closing has saved the layout in the program folder, and the new window uses the same folder.
    // Start_Up is not called on it, so the layout has to come back without it.
    Make_Window(false);
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(window->size(), QSize(1000, 640));
    EXPECT_EQ(Child<QSplitter>(*window, "Splitter").sizes(), sizes);
    EXPECT_TRUE(std::filesystem::exists(dir.File(kWindowSettingsFile)));
}

}  // namespace
}  // namespace trelmo::testing
