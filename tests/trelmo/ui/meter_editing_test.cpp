// The meter commands of the window driven as an operator does: the meter dialog filled in and
// confirmed or cancelled, deletions answered, copies made.

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>

#include <filesystem>

#include "tests/trelmo/ui/window_fixture.h"
#include "trelmo/model/settings_file.h"
#include "trelmo/ui/meter_dialog.h"

namespace trelmo::testing {
namespace {

using MeterEditingTest = WindowTest;

// Catalogue numbers, as the list rows carry them under Qt::UserRole; they are not row numbers.
constexpr int32_t kPsum = 1;
constexpr int32_t kF = 15;

// The row of the left list that stands for catalogue number `number`.
int Row_Of(QListWidget& list, int32_t number) {
    for (int row = 0; row < list.count(); ++row)
        if (list.item(row)->data(Qt::UserRole).toInt() == number)
            return row;
    // setCurrentRow(-1) clears the selection, so Move_Right has nothing selected when the number
    // is not in the list.
    return -1;
}

// Works through the same widgets as an operator: select the row, then press the button.
void Move_Right(TParamPC6806& dialog, int32_t number) {
    auto& all = Child<QListWidget>(dialog, "ListBoxAllPar");
    all.setCurrentRow(Row_Of(all, number));
    Child<QPushButton>(dialog, "Button_Right").click();
}

// The selection is counted from 1 and ends at Kol_Params; entries behind that are not part of it.
std::vector<int32_t> Selected(const TSET4TM& meter) {
    std::vector<int32_t> selected;
    for (int32_t j = 1; j <= meter.Kol_Params; ++j)
        selected.push_back(meter.Numbers_Of_Params_Which_IN_Opros[static_cast<std::size_t>(j)]);
    return selected;
}

TEST_F(MeterEditingTest, AddingAfterTheSecondMeterPutsTheNewOneIntoSlotThree) {
    Start_With(
        {Meter_Named("M1"), Meter_Named("M2"), Meter_Named("M3"), Meter_Named("M4"), Meter_Named("M5")});
    // Rows count from 0 and slots from 1: row 1 is M2, and the new meter goes behind it into slot
    // 3.
    Select(1);
    // Given before the click on "Add_PC", because that click is what opens the dialog.
    In_Dialog(window->Meter_Dialog(), [](TParamPC6806& dialog) {
        // The proposed name counts on from the five meters present.
        EXPECT_EQ(Child<QLineEdit>(dialog, "NamePC").text(), "S_6");
        EXPECT_EQ(Child<QSpinBox>(dialog, "SE_Tcp_port").value(), 32100);
        Child<QLineEdit>(dialog, "NamePC").setText("New");
        Child<QLineEdit>(dialog, "Nomer_telef").setText("+7900");
        Move_Right(dialog, kPsum);
        Move_Right(dialog, kF);
        Move_Right(dialog, kPsum);  // a second time changes nothing
        Click_Button(dialog, "OK");
    });
    Top_Button("Add_PC").click();

    EXPECT_EQ(Names(), (std::vector<std::string>{"M1", "M2", "New", "M3", "M4", "M5"}));
    const Tables& tables = program->Control().tables;
    EXPECT_EQ(Selected(tables.Meters[3]), (std::vector<int32_t>{kPsum, kF}));
    EXPECT_EQ(tables.Telefony[3].NomerTelefona, "+7900");
    // The telephone table shifts together with the meters: M3 moved from slot 3 to 4 and M5 from 5
    // to 6, each with its own number.
    EXPECT_EQ(tables.Telefony[4].NomerTelefona, "tel3");
    EXPECT_EQ(tables.Telefony[6].NomerTelefona, "tel5");
    EXPECT_EQ(window->List()->currentRow(), 2);
    EXPECT_EQ(window->List()->item(2)->text(), "New");
    // "OK" writes the shared settings and drops the value file.
    EXPECT_TRUE(std::filesystem::exists(dir.File("cnf.ini")));
}

TEST_F(MeterEditingTest, AnEmptyNameGivesTheDefaultOfAnAddedOrAChangedMeter) {
    Start_With(
        {Meter_Named("M1"), Meter_Named("M2"), Meter_Named("M3"), Meter_Named("M4"), Meter_Named("M5")});
    // With no row selected the new meter goes to the end of the list.
    window->List()->setCurrentRow(-1);
    In_Dialog(window->Meter_Dialog(), [](TParamPC6806& dialog) {
        Child<QLineEdit>(dialog, "NamePC").clear();
        Click_Button(dialog, "OK");
    });
    Top_Button("Add_PC").click();
    // The digit is one above the six meters now in the list, and so it is for the changed meter
    // below, though the two defaults have different stems.
    EXPECT_EQ(Names().back(), "SET4TM7");

    Select(0);
    In_Dialog(window->Meter_Dialog(), [](TParamPC6806& dialog) {
        EXPECT_EQ(Child<QLineEdit>(dialog, "NamePC").text(), "M1");
        Child<QLineEdit>(dialog, "NamePC").clear();
        Click_Button(dialog, "OK");
    });
    Top_Button("Change").click();
    EXPECT_EQ(Names().front(), "seb7");
    // A change saves the list whether or not it was confirmed.
    EXPECT_TRUE(std::filesystem::exists(dir.File("SEB_2.cfg")));
}

TEST_F(MeterEditingTest, MovedParametersStayWhenTheDialogIsCancelled) {
    Start_With({Meter_Named("M1", {1, 2, 3, 4, 5})});
    Select(0);
    In_Dialog(window->Meter_Dialog(), [](TParamPC6806& dialog) {
        auto& chosen = Child<QListWidget>(dialog, "ListBoxParSET4");
        ASSERT_EQ(chosen.count(), 5);
        // Row 1 holds parameter 2. Taking it out and adding F leaves the count at 5, so only the
        // order below shows what happened.
        chosen.setCurrentRow(1);
        Child<QPushButton>(dialog, "Button_Left").click();
        Move_Right(dialog, kF);
        EXPECT_EQ(chosen.count(), 5);
        Child<QLineEdit>(dialog, "NamePC").setText("Renamed");
        Click_Button(dialog, "Cancel");
    });
    Top_Button("Change").click();

    const TSET4TM& meter = program->Control().tables.Meters[1];
    EXPECT_EQ(meter.Name, "M1");
    // Parameter 5, the last, filled the gap left by 2, which gave 1, 5, 3, 4; F was then appended.
    // The moves act on the meter at once, whereas the new name would have needed "OK".
    EXPECT_EQ(Selected(meter), (std::vector<int32_t>{1, 5, 3, 4, kF}));
    EXPECT_FALSE(std::filesystem::exists(dir.File("cnf.ini")));
}

TEST_F(MeterEditingTest, DeletionHappensOnlyOnYes) {
    Start_With({Meter_Named("M1"), Meter_Named("M2"), Meter_Named("M3")});
    Select(1);
    // Used up in this order, one for each click on "Delete".
    dialogs.answers = {Answer::No, Answer::Cancel, Answer::Yes};
    Top_Button("Delete").click();
    Top_Button("Delete").click();
    EXPECT_EQ(Names(), (std::vector<std::string>{"M1", "M2", "M3"}));

    Top_Button("Delete").click();
    EXPECT_EQ(Names(), (std::vector<std::string>{"M1", "M3"}));
    // The telephone entry of M3 moved up with the meter, from slot 3 to 2.
    EXPECT_EQ(program->Control().tables.Telefony[2].NomerTelefona, "tel3");
    EXPECT_EQ(dialogs.asked, std::vector<QString>(3, "Вы действительно хотите удалить ?"));
    EXPECT_EQ(window->List()->currentRow(), 0);

    // Without a selection nothing is asked.
    window->List()->setCurrentRow(-1);
    Top_Button("Delete").click();
    // Still the three questions from before.
    EXPECT_EQ(dialogs.asked.size(), 3u);
}

TEST_F(MeterEditingTest, ACopyIsAppendedWithTheTelephoneNumber) {
    TSET4TM meter = Meter_Named("M1", {kPsum});
    Start_With({meter, Meter_Named("M2")});
    // Set on the source only to show that a copy takes the telephone number but not this string.
    program->Control().tables.Telefony[1].Strokainicializacii = "AT&F";
    Select(0);
    Child<QAction>(*window, "Copy_Menu").trigger();

    const Tables& tables = program->Control().tables;
    ASSERT_EQ(tables.Kol_SET4TM, 3);
    // Only the prefix is checked; what follows it is left open.
    EXPECT_TRUE(tables.Meters[3].Name.starts_with("M1_copy_")) << tables.Meters[3].Name;
    EXPECT_EQ(Selected(tables.Meters[3]), std::vector<int32_t>{kPsum});
    EXPECT_EQ(tables.Telefony[3].NomerTelefona, "tel1");
    EXPECT_EQ(tables.Telefony[3].Strokainicializacii, "");
    EXPECT_EQ(window->List()->count(), 3);
}

TEST_F(MeterEditingTest, TheUnitBoxRelabelsBothListsAtOnceAndStaysAfterCancel) {
    Start_With({Meter_Named("M1", {kPsum})});
    Select(0);
    In_Dialog(window->Meter_Dialog(), [](TParamPC6806& dialog) {
        auto& all = Child<QListWidget>(dialog, "ListBoxAllPar");
        auto& chosen = Child<QListWidget>(dialog, "ListBoxParSET4");
        // Taken as a copy before the click, since the click rewrites the item's text.
        const QString watts = chosen.item(0)->text();
        EXPECT_TRUE(watts.contains("(Вт)")) << watts.toStdString();
        Child<QCheckBox>(dialog, "PQS_kVt").click();
        EXPECT_TRUE(chosen.item(0)->text().contains("(кВт)")) << chosen.item(0)->text().toStdString();
        EXPECT_TRUE(all.item(Row_Of(all, kPsum))->text().contains("(кВт)"));
        Click_Button(dialog, "Cancel");
    });
    Top_Button("Change").click();
    // The box acts on the running settings immediately and Cancel does not undo it, but nothing is
    // written to disk.
    EXPECT_TRUE(program->Control().settings.P_S_Q_kVt);
    EXPECT_FALSE(std::filesystem::exists(dir.File("cnf.ini")));
}

TEST_F(MeterEditingTest, OkWritesTheSharedSettingsAndDeletesTheValueFile) {
    Start_With({Meter_Named("M1")});
    // Created beforehand, so its absence at the end proves a deletion.
    dir.Write("SEB_2.val", "0\r\n");
    Select(0);
    In_Dialog(window->Meter_Dialog(), [](TParamPC6806& dialog) {
        Child<QSpinBox>(dialog, "TimeoutSE").setValue(250);
        Child<QSpinBox>(dialog, "povtornZapros").setValue(3);
        Click_Button(dialog, "OK");
    });
    Top_Button("Change").click();

    EXPECT_FALSE(std::filesystem::exists(dir.File("SEB_2.val")));
    // The one field of the dialog goes both to the shared settings and to the meter that was
    // edited.
    EXPECT_EQ(program->Control().settings.Timeout_Merc230, 250);
    EXPECT_EQ(program->Control().tables.Meters[1].Timeout, 250);
    const std::string ini = dir.Read("cnf.ini");
    EXPECT_NE(ini.find("Timeout_Merc230=250"), std::string::npos) << ini;
}

TEST_F(MeterEditingTest, TheFirstOkWritesTheSettingsBackUnchanged) {
    // Every setting checked below is given here, so one that "OK" lost or wrote from a blank field
    // would show after reading back.
    dir.Write(
        "cnf.ini",
        "[Zasch]\r\nInteval_Zasch=15\r\nGet_Zach_Par=1\r\n[Arhc_Period_Timeout]\r\nArhc_Period_Timeout=6\r\n"
        "[Profil]\r\nTimeArch=23:30:00\r\n[Timeout_Merc230]\r\nTimeout_Merc230=77\r\n"
        "[Group_Read_P_I_U]\r\nGroup_Read_P_I_U=1\r\n[PQ_avg]\r\nTime_Integr_PQ_avg=5\r\n"
        "[Port_WebServ]\r\nPort_WebServ=8080\r\n");
    TSET4TM meter = Meter_Named("M1");
    // Opposite to Get_Zach_Par=1 in the file, which makes the takeover checked at the end visible.
    meter.ReadZachPar = 0;
    Start_With({meter});
    Select(0);
    In_Dialog(window->Meter_Dialog(), [](TParamPC6806& dialog) { Click_Button(dialog, "OK"); });
    Top_Button("Change").click();

    Settings written;
    // Read back through the normal loader, so the test depends on the values and not on the layout
    // of the file.
    Load_Settings(written, dir.File("cnf.ini"));
    const Settings& running = program->Control().settings;
    EXPECT_EQ(written.Inteval_Zasch, 15);
    EXPECT_TRUE(written.Get_Zach_Par);
    EXPECT_EQ(written.Arhc_Period_Timeout, 6);
    // Time of day in seconds: 23:30:00 is 82800 + 1800 = 84600.
    EXPECT_EQ(written.TimeArch, 23 * 3600 + 30 * 60);
    EXPECT_EQ(written.Timeout_Merc230, 77);
    EXPECT_TRUE(written.Group_Read_P_I_U);
    EXPECT_EQ(written.Time_Integr_PQ_avg, 5);
    EXPECT_EQ(written.Port_WebServ, 8080);
    EXPECT_EQ(running.Port_WebServ, 8080);
    // The meter takes the shared "Считывать защелкнутые параметры".
    EXPECT_EQ(program->Control().tables.Meters[1].ReadZachPar, 1);
}

}  // namespace
}  // namespace trelmo::testing
