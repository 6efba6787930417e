// The main window's list, modem commands, polling switch, menus, notification area and exit,
// driven as an operator does.

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimeEdit>

#include <filesystem>

#include "tests/trelmo/ui/window_fixture.h"
#include "trelmo/gsm/modem_list.h"
#include "trelmo/model/meter_list_file.h"
#include "trelmo/model/polling_group.h"
#include "trelmo/ui/group_editor.h"
#include "trelmo/ui/modem_dialog.h"

namespace trelmo::testing {
namespace {

// GoogleTest owns the environment and runs its SetUp before the first test, so the QApplication
// exists before any fixture creates a widget. The constant is there for its initialiser, which
// registers the environment before main starts.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

using MainWindowTest = WindowTest;

// The dialog actions have to be queued before the menu entry is triggered: trigger does not return
// until the modal dialog closes, and it is the queued click on OK that closes it.
void Add_Modem_Named(TOPCForm& window, const QString& name) {
    In_Dialog(window.Modem_Dialog(), [name](TParGSMmodem& dialog) {
        Child<QLineEdit>(dialog, "Name_modem").setText(name);
        Click_Button(dialog, "OK");
    });
    Child<QAction>(window, "Add_Modem_Menu").trigger();
}

// Copies the texts in row order, so a comparison covers the blank and heading rows too but not
// icons or selection.
std::vector<QString> Rows(const QListWidget& list) {
    std::vector<QString> rows;
    for (int row = 0; row < list.count(); ++row)
        rows.push_back(list.item(row)->text());
    return rows;
}

TEST_F(MainWindowTest, ModemsFollowTheMetersAndDeletingOneMovesTheLastIntoItsPlace) {
    Start_With({Meter_Named("M1")});
    // The list was already drawn without this name; it appears in the rows below because adding a
    // modem redraws the list.
    program->Control().tables.Meters[1].Rus_Name = "Ввод";
    for (const QString name : {"G1", "G2", "G3", "G4"})
        Add_Modem_Named(*window, name);
    EXPECT_EQ(Rows(*window->List()),
              (std::vector<QString>{"M1 | Ввод", " ", "GSM-модемы:", "G1 \\\\.\\COM1", "G2 \\\\.\\COM1",
                                    "G3 \\\\.\\COM1", "G4 \\\\.\\COM1"}));

    // With one meter, row 0 is the meter, 1 the blank, 2 the heading and 3 the first modem, so row
    // 4 is modem 2.
    Select(4);  // G2
    // Answers are taken from the front, one for each question: the first click is refused and
    // leaves four modems, the second one deletes.
    dialogs.answers = {Answer::No, Answer::Yes};
    Top_Button("Delete").click();
    EXPECT_EQ(program->Control().modems.Kol_Modems, 4);
    Top_Button("Delete").click();
    EXPECT_EQ(dialogs.asked.back(), "Вы действительно хотите удалить GSM-модем G2?");
    const std::vector<QString> rows = Rows(*window->List());
    // The first three rows are skipped. G4, the last modem, now stands in the place of G2; closing
    // the gap by shifting would have given G1, G3, G4.
    EXPECT_EQ(std::vector<QString>(rows.begin() + 3, rows.end()),
              (std::vector<QString>{"G1 \\\\.\\COM1", "G4 \\\\.\\COM1", "G3 \\\\.\\COM1"}));
}

TEST_F(MainWindowTest, AModemWithAnEmptyNameIsNamedByTheCountAndThe141stIsRefused) {
    Start_With({});
    Add_Modem_Named(*window, "A");
    Add_Modem_Named(*window, "B");
    Add_Modem_Named(*window, "");
    // The number in the name is the count including the new modem: two exist, so the third becomes
    // GSMmodem3.
    EXPECT_EQ(program->Control().modems.Modems[3].Name, "GSMmodem3");

    // The count alone is raised to the limit, without filling the slots. No dialog action is
    // queued for the next click, so the refusal must come before the dialog opens, or its modal
    // loop would wait for an operator.
    program->Control().modems.Kol_Modems = kMaxModems;
    Top_Button("Add_Modem").click();
    EXPECT_EQ(program->Control().modems.Kol_Modems, kMaxModems);
    ASSERT_EQ(dialogs.told.size(), 1u);
    EXPECT_TRUE(dialogs.told[0].contains("140"));
}

TEST_F(MainWindowTest, AModemRowShowsItsStatusAndTheBlankAndHeadingRowsChangeNothing) {
    Start_With({Meter_Named("M1", {1, 15})});
    Add_Modem_Named(*window, "G1");
    // The state is written straight into the modem table, so no real modem is needed to see the
    // answer and the link columns filled.
    program->Control().modems.Modems[1].Connected = true;
    program->Control().modems.Modems[1].Otvet = "OK";

    Select(0);
    EXPECT_EQ(window->Grid().Selected_Meter(), 1);
    // Cell takes the column first and the row second, with the header as row 0.
    EXPECT_EQ(window->Grid().Cell(1, 0), "Название");
    EXPECT_EQ(window->Grid().Cell(1, 1), "Alarm");
    EXPECT_EQ(window->Grid().Row_Count(), 5);  // header, Alarm, two parameters, one empty row
    // Clicking the blank row or the heading must leave meter 1 and its values in the grid, not
    // empty it.
    for (const int row : {1, 2}) {
        Select(row);
        EXPECT_EQ(window->Grid().Selected_Meter(), 1) << row;
        EXPECT_EQ(window->Grid().Cell(1, 1), "Alarm") << row;
    }

    Select(3);
    // A selected meter of 0 means none: slots are counted from 1, and the grid now describes the
    // modem.
    EXPECT_EQ(window->Grid().Selected_Meter(), 0);
    EXPECT_EQ(window->Selected_Modem(), 1);
    EXPECT_EQ(window->Grid().Row_Count(), 12);
    EXPECT_EQ(window->Grid().Cell(1, 0), "Параметр");
    EXPECT_EQ(window->Grid().Cell(2, 1), "G1");
    EXPECT_EQ(window->Grid().Cell(2, 4), "OK");
    EXPECT_EQ(window->Grid().Cell(2, 5), "Есть");
    // The 500 ms refresh follows the modem's state.
    program->Control().modems.Modems[1].Connected = false;
    window->Refresh_Status();
    EXPECT_EQ(window->Grid().Cell(2, 5), "Нет");
}

TEST_F(MainWindowTest, TheSwitchDisablesEditingWhilePollingAndAdvisesARestartToClients) {
    Start_With({});
    // The advice depends on connected clients, so the count has to be set before polling is
    // switched on.
    server.clients = 2;
    server.groups = 5;
    QPushButton& opros = Top_Button("Opros");
    EXPECT_EQ(opros.text(), "Начать опрос");
    EXPECT_TRUE(Top_Button("Add_PC").isEnabled());

    opros.click();
    EXPECT_EQ(opros.text(), "Остановить опрос");
    for (const char* name : {"Add_PC", "Add_Modem", "Change", "Delete"})
        EXPECT_FALSE(Top_Button(name).isEnabled()) << name;
    for (const char* name : {"Add_PC_Menu", "Add_Modem_Menu", "Change_Menu", "Delete_Menu", "Copy_Menu"})
        EXPECT_FALSE(Child<QAction>(*window, name).isEnabled()) << name;
    // Opening a meter list and requesting profiles stay available while polling; just the editing
    // commands above are locked.
    EXPECT_TRUE(Child<QAction>(*window, "Open_Meter_List").isEnabled());
    EXPECT_TRUE(Child<QAction>(*window, "Request_Profiles").isEnabled());
    EXPECT_EQ(dialogs.told, std::vector<QString>{kClientsAdvice});

    opros.click();
    EXPECT_EQ(opros.text(), "Начать опрос");
    EXPECT_TRUE(Top_Button("Add_PC").isEnabled());
    EXPECT_EQ(dialogs.told.size(), 1u);  // switching off advises nothing

    // The window asks for this text through a callback that reads the member, so a new value shows
    // at the next refresh without building the window again.
    broker_state = "MQTT: connected to 127.0.0.1:1883";
    window->Refresh_Status();
    EXPECT_EQ(Child<QLabel>(*window, "Client_Count").text(), "2");
    EXPECT_EQ(Child<QLabel>(*window, "Group_Count").text(), "5");
    EXPECT_EQ(Child<QLabel>(*window, "Broker_State").text(), "MQTT: connected to 127.0.0.1:1883");
}

TEST_F(MainWindowTest, ClosingSavesEveryListAndShutsTheServerDown) {
    Start_With({Meter_Named("M1")});
    Add_Modem_Named(*window, "G1");
    // Makes sure the modem was really added, so that the count of 1 read back from the file at the
    // end means something.
    ASSERT_EQ(program->Control().modems.Kol_Modems, 1);
    window->close();
    for (const char* file : {"SEB_2.cfg", "SEB_2.gsm", "SEB_2.gr", "SEB_2.val"})
        EXPECT_TRUE(std::filesystem::exists(dir.File(file))) << file;
    EXPECT_EQ(server.shut_down, 1);

    // Reading into fresh objects shows that the files hold the lists, and not merely that they
    // were created.
    Tables reloaded;
    Load_Cfg(reloaded, dir.File("SEB_2.cfg"));
    EXPECT_EQ(reloaded.Kol_SET4TM, 1);
    ModemList modems;
    Load_Modems(modems, dir.File("SEB_2.gsm"));
    EXPECT_EQ(modems.Kol_Modems, 1) << dir.Read("SEB_2.gsm");
}

TEST_F(MainWindowTest, MeterListsAreOpenedAndSavedWithTheirExtension) {
    Start_With({Meter_Named("M1"), Meter_Named("M2")});
    // The chosen name has no extension; the save has to add .cfg, which the next check looks for.
    dialogs.file = QString::fromStdString(dir.File("copy"));
    Child<QAction>(*window, "Save_Meter_List").trigger();
    ASSERT_TRUE(std::filesystem::exists(dir.File("copy.cfg")));

    // The list is replaced by a different meter first, so that M1 and M2 can come back only from
    // the file.
    Start_With({Meter_Named("Other")});
    dialogs.file = QString::fromStdString(dir.File("copy.cfg"));
    Child<QAction>(*window, "Open_Meter_List").trigger();
    EXPECT_EQ(Rows(*window->List()), (std::vector<QString>{"M1", "M2"}));
}

// A list read short is shown in a box that does not stop the program, and kept until the operator
// saves that list himself.
TEST_F(MainWindowTest, AListReadShortIsToldAndKeptUntilTheOperatorSavesIt) {
    const std::string cut = "2\r\nG1\r\nCOM1\r\nsomething\r\n";
    // Written before Start_Up, because that is where the lists are read.
    dir.Write("SEB_2.gsm", cut);
    window->Start_Up();
    ASSERT_EQ(dialogs.warned.size(), 1u);
    EXPECT_TRUE(dialogs.warned[0].contains("SEB_2.gsm прочитан не полностью: в строке 4 «something»"))
        << dialogs.warned[0].toStdString();
    EXPECT_TRUE(dialogs.told.empty());

    // Leaving the program normally saves the lists, but the short one is held, so its file must
    // stay byte for byte as it was. Otherwise the entries that could not be read would be lost.
    program->Control().Exit();
    EXPECT_EQ(dir.Read("SEB_2.gsm"), cut);
    dialogs.file = QString::fromStdString(dir.File("SEB_2.gsm"));
    // An explicit save by the operator to that same file overwrites it and also lifts the hold, so
    // later exits may save the list again.
    Child<QAction>(*window, "Save_Modem_List").trigger();
    EXPECT_NE(dir.Read("SEB_2.gsm"), cut);
    EXPECT_FALSE(program->Control().Held(ProgramFile::ModemList));
}

TEST_F(MainWindowTest, HelpOpensTheShippedDocument) {
    Start_With({});
    // The document has to exist in the program folder before the menu entry is used. Its content
    // is irrelevant, as the scripted Open_Document just records the path.
    dir.Write("OPC-сервер Trelmo.html", "<html></html>");
    Child<QAction>(*window, "Help").trigger();
    ASSERT_EQ(dialogs.opened.size(), 1u);
    EXPECT_TRUE(dialogs.opened[0].endsWith("OPC-сервер Trelmo.html"));
    EXPECT_TRUE(dialogs.told.empty());
}

TEST_F(MainWindowTest, TheRegistrationMenuWaitsForAServerToRegister) {
    Start_With({});
    EXPECT_FALSE(Child<QAction>(*window, "Register").isEnabled());
    EXPECT_FALSE(Child<QAction>(*window, "Unregister").isEnabled());
}

TEST_F(MainWindowTest, TheGroupEditorSavesGroupsWithTimesAndMeters) {
    Start_With({Meter_Named("M1"), Meter_Named("M2")});
    // The editor does not exist until the menu entry is triggered, so its pointer cannot be
    // captured here. The timer fires inside the editor's modal loop, where activeModalWidget finds
    // it.
    QTimer::singleShot(0, window.get(), [] {
        auto* editor = dynamic_cast<GroupEditor*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        Child<QPushButton>(*editor, "Add_Group").click();
        Child<QLineEdit>(*editor, "Group_Name").setText("Утро");
        Child<QTimeEdit>(*editor, "Group_Time").setTime(QTime(8, 0));
        Child<QPushButton>(*editor, "Add_Time").click();
        Child<QPushButton>(*editor, "Add_Time").click();  // the same time once
        Child<QTimeEdit>(*editor, "Group_Time").setTime(QTime(20, 30));
        Child<QPushButton>(*editor, "Add_Time").click();
        auto& meters = Child<QListWidget>(*editor, "Group_Meters");
        ASSERT_EQ(meters.count(), 2);
        // Item 1 counts from 0 and is M2; M1 stays unticked and so must not appear in the saved
        // group.
        meters.item(1)->setCheckState(Qt::Checked);
        Click_Button(*editor, "OK");
    });
    Child<QAction>(*window, "Edit_Groups").trigger();

    // The file is read while the window is still open, so OK in the editor has to save at once and
    // not leave it to the exit.
    PollingGroups groups;
    ASSERT_TRUE(LoadGroup_From_File(groups, dir.File("SEB_2.gr")));
    ASSERT_EQ(groups.Kol_Groups, 1);
    const TGroup_oprosa& group = groups.Groups[1];
    EXPECT_EQ(group.Name, "Утро");
    // The lists count from 1, so element 0 is skipped. Two entries remain, since the second 08:00
    // was not added.
    EXPECT_EQ(std::vector<std::string>(group.Times.begin() + 1, group.Times.end()),
              (std::vector<std::string>{"08:00", "20:30"}));
    EXPECT_EQ(std::vector<std::string>(group.DEVs.begin() + 1, group.DEVs.end()),
              std::vector<std::string>{"M2"});
    EXPECT_EQ(program->Control().groups.Kol_Groups, 1);
}

TEST_F(MainWindowTest, HidingAndRestoringSwitchTheTrayMenu) {
    // SetUp has already made a window without a tray icon, so it is replaced by one that uses it.
    Make_Window(true);
    window->Start_Up();
    window->Show_At_Start();
    auto& restore = Child<QAction>(*window, "Restore");
    auto& hide = Child<QAction>(*window, "Hide");
    // With a tray, the program starts hidden: Show_At_Start leaves the window invisible, and
    // Restore is the one of the two entries that can be used.
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(restore.isEnabled());
    EXPECT_FALSE(hide.isEnabled());

    restore.trigger();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->ShownOnce());
    EXPECT_FALSE(restore.isEnabled());
    EXPECT_TRUE(hide.isEnabled());

    hide.trigger();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(restore.isEnabled());
}

}  // namespace
}  // namespace trelmo::testing
