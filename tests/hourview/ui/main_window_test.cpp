/*
 * Drives the real main window through its widgets, with recorders in place of the message display
 * and the document opener. The fixture lays out a program folder in a temporary directory, with a
 * settings file and one month's profile. The tests open windows on it, click or trigger something
 * and check the grid, the messages, the settings file or the reports folder. A global test
 * environment supplies the one QApplication that widgets need. Widgets are found by object name,
 * so a renamed widget has to be renamed here too.
 */
#include "hourview/ui/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeView>
#include <cstdlib>

#include "platform/codepage/cp1251.h"
#include "tests/hourview/support/profile_fixture.h"
#include "tests/hourview/support/recorded_messages.h"
#include "tests/support/temp_dir.h"

namespace hourview {
namespace {

// The application lives for the test run and goes before the program's static objects do.
class QtEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        // Must come before the QApplication, which picks its platform plugin when constructed. The
        // 0 keeps a value that is already set.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);  // CI exports it; a developer's desktop need not
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

  private:
    // QApplication takes argc by reference and goes on using argv, so both must live as long as it
    // does. As members declared before app_ they are destroyed after it.
    int argc_ = 1;
    // Sixteen characters and the closing zero.
    char name_[17] = "hourview_ui_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

// Registered while static objects are initialized, before the tests run. GoogleTest takes
// ownership of the environment and deletes it.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

class FakeOpener : public DocumentOpener {
  public:
    std::optional<std::string> FindProgram(ReportKind) override { return missing; }
    std::optional<std::string> Open(const std::string& path, ReportKind) override {
        opened.push_back(path);
        return std::nullopt;
    }
    // Empty means that a program was found; a text is the reason why there is none.
    std::optional<std::string> missing;
    std::vector<std::string> opened;
};

class MainWindowTest : public ::testing::Test {
  protected:
    MainWindowTest() {
        // The caption setting has six fields, the last two empty, so those columns get empty
        // captions and not "0".
        dir_.Write("conf_csv.ini", platform::Utf8ToCp1251(
                                       "[E_Shapka_Table]\r\nE_Shapka_Table=Дата;Час;Энергия;Мощность;;\r\n"));
        std::filesystem::create_directories(dir_.path() / "profils/2024/04");
        // Each half hour carries the day plus a hundredth of the hour, so every hour of the month
        // has a value of its own and a shifted row shows up.
        profile_ = dir_.Write("profils/2024/04/Meter1_pr1.txt",
                              hourview_test::ProfileBytes(hourview_test::MonthLines(
                                  30, "04.24", [](int d, int h) { return d + h / 100.0; })));
    }

    // Each call builds a new window on the same folder, so a second one sees what the first has
    // saved. The window reports to messages_ and opener_ later on, so it must not outlive the
    // fixture.
    std::unique_ptr<MainWindow> Open() {
        return std::make_unique<MainWindow>(dir_.path(), dir_.path() / "no-templates", messages_, opener_);
    }

    // Selects a node in the folder tree, as the operator's click does.
    static void Click(MainWindow& window, const std::string& path) {
        auto* tree = window.findChild<QTreeView*>("ShellTreeView1");
        // The cast is unchecked: it holds as long as the tree uses the file system model directly,
        // without a proxy model between them.
        auto* files = static_cast<QFileSystemModel*>(tree->model());
        // Changing the current index is what the window reacts to; no mouse event is needed.
        tree->setCurrentIndex(files->index(QString::fromStdString(path)));
    }
    static QAbstractItemModel* Grid(MainWindow& window) {
        return window.findChild<QTableView*>("StringGrid1")->model();
    }
    static QAction* Action(MainWindow& window, const char* name) { return window.findChild<QAction*>(name); }

    testsupport::TempDir dir_;
    std::string profile_;
    hourview_test::RecordedMessages messages_;
    FakeOpener opener_;
};

TEST_F(MainWindowTest, TreeStartsAtTheProgramFolderAndAFileFillsTheTable) {
    auto window = Open();
    EXPECT_EQ(window->windowTitle(), "Почасовой расход электроэнергии");
    auto* tree = window->findChild<QTreeView*>("ShellTreeView1");
    auto* files = static_cast<QFileSystemModel*>(tree->model());
    EXPECT_EQ(files->filePath(tree->rootIndex()).toStdString(), dir_.path().string());

    Click(*window, profile_);
    QAbstractItemModel* grid = Grid(*window);
    // The captions are in the grid's header and not in a row, so April has 30 * 24 = 720 rows, one
    // fewer than the view's table, and grid row 0 is table row 1.
    ASSERT_EQ(grid->rowCount(), 30 * 24);
    ASSERT_EQ(grid->columnCount(), 6);
    EXPECT_EQ(grid->headerData(1, Qt::Horizontal).toString(), "Час");
    EXPECT_EQ(grid->headerData(4, Qt::Horizontal).toString(), "");
    EXPECT_EQ(grid->data(grid->index(0, 0)).toString(), "01.04.24");
    EXPECT_EQ(grid->data(grid->index(0, 1)).toString(), "00:00");
    EXPECT_EQ(grid->data(grid->index(0, 2)).toString(), "2");
    // The last hour, day 30 at 23:00: each half is 30 + 23 / 100 = 30.23, and two of them make
    // 60.46.
    EXPECT_EQ(grid->data(grid->index(719, 2)).toString(), "60.46");

    Click(*window, dir_.File("profils/2024"));  // a folder: the body empties, the size stays
    EXPECT_EQ(grid->rowCount(), 30 * 24);
    EXPECT_EQ(grid->data(grid->index(0, 0)).toString(), "");
    EXPECT_EQ(grid->headerData(2, Qt::Horizontal).toString(), "Энергия");
    EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(MainWindowTest, FilesWithoutProfileLinesOrWithUnreadableLinesAreReported) {
    using namespace std::string_literals;
    const std::string good = hourview_test::ProfileLine(1, "04.24", 0, 0, "1", "2");
    // The random bytes are a std::string literal, because a plain C string would end at the first
    // zero byte. Their two line feeds make three lines; the first counts as the header, which
    // leaves two unreadable. In the mixed file the cut time and the "?" are the two.
    struct Case {
        const char* name;
        std::string bytes;
        const char* before;  // the message: before and after the file's path
        const char* after;
    } const cases[] = {
        {"empty", "", "Файл ", " не содержит строк профиля мощности."},
        {"random bytes", "MZ\x90\x00\x03\n\xE8\x10\x00\x3E\n\x90\x90"s, "Файл ",
         " не содержит строк профиля мощности (пропущено нечитаемых строк: 2)."},
        {"unreadable lines among good ones", hourview_test::ProfileBytes({good, "01.04.24 00:3", good, "?"}),
         "В файле ", " пропущено нечитаемых строк: 2."},
    };
    auto window = Open();
    for (const Case& c : cases) {
        const std::string path = dir_.Write("profils/2024/04/Bad_pr1.txt", c.bytes);
        // Cleared for each file, so the count below is that file's alone.
        messages_.shown.clear();
        window->SelectPath(QString::fromStdString(path));
        ASSERT_EQ(messages_.shown.size(), 1u) << c.name;
        EXPECT_EQ(messages_.shown[0].toStdString(), c.before + path + c.after) << c.name;
    }
    // The mixed file has the same good line twice, with an energy of 1 each time.
    EXPECT_EQ(Grid(*window)->data(Grid(*window)->index(0, 2)).toString(), "2");  // the good lines are shown

    // A file that opens but fails to read (even for root): the table keeps the file before, and says so.
    std::filesystem::create_symlink("/proc/self/mem", dir_.File("profils/2024/04/Broken_pr1.txt"));
    // On Linux the link leads to the process's own memory. It can be opened, but reading starts at
    // address 0, where normally nothing is mapped, and fails.
    messages_.shown.clear();
    window->SelectPath(QString::fromStdString(dir_.File("profils/2024/04/Broken_pr1.txt")));
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].toStdString(), "Не удалось прочитать файл " +
                                                    dir_.File("profils/2024/04/Broken_pr1.txt") +
                                                    ". Таблица осталась прежней.");
    // The source is still the last file of the loop, which matches the table that was kept.
    EXPECT_EQ(window->View().Source(), dir_.File("profils/2024/04/Bad_pr1.txt"));
}

TEST_F(MainWindowTest, TreeRootComesFromTheDirSettingBelowTheProgramFolder) {
    // Replaces the fixture's settings before the window is opened, as the tree's root is checked
    // right after that.
    dir_.Write("conf_csv.ini", "[csv]\r\ndir=profils\r\n");
    auto window = Open();
    auto* tree = window->findChild<QTreeView*>("ShellTreeView1");
    auto* files = static_cast<QFileSystemModel*>(tree->model());
    EXPECT_EQ(files->filePath(tree->rootIndex()).toStdString(), dir_.File("profils"));
}

TEST_F(MainWindowTest, ToolBarHintsAboutBoxAndStartupMessage) {
    auto window = Open();
    const std::pair<const char*, const char*> hints[] = {
        {"ExcelForm1", "Сохранить в Excel. Форма №1"},
        {"ExcelForm2", "Сохранить в Excel. Форма №2"},
        {"CalcForm1", "Сохранить в Open Office Calc. Форма №1"},
        {"CalcForm2", "Сохранить в Open Office Calc. Форма №2"},
        {"About", "О программе"},
    };
    for (const auto& [name, hint] : hints) {
        // Has to be an ASSERT, as the next line uses the pointer.
        ASSERT_NE(Action(*window, name), nullptr) << name;
        EXPECT_EQ(Action(*window, name)->toolTip(), hint);
    }

    // The box must open without blocking: the trigger has to return for the test to go on, and the
    // dialog is then found as a child of the window.
    Action(*window, "About")->trigger();
    auto* about = window->findChild<QDialog*>("AboutBox");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), "О программе");
    EXPECT_EQ(about->findChild<QLabel*>("ProductName")->text(), "Почасовой расход электроэнергии");
    EXPECT_EQ(about->findChild<QLabel*>("Version")->text(), "Version 1.01");
    // The two literals are joined at compile time, so PROJECT_VERSION_TEXT has to be a string
    // literal itself.
    EXPECT_EQ(about->findChild<QLabel*>("BuildVersion")->text(), "Сборка " PROJECT_VERSION_TEXT);
    EXPECT_EQ(about->findChild<QLabel*>("Comments")->text(),
              "Программа для просмотра файлов почасового расхода электроэнергии и \n"
              "экспорта в Microsoft Excel и Open Office Calc.");

    window->ShowStartupMessage();
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(
        messages_.shown[0],
        "Перед просмотром профилей, скачайте их со счетчика. Для этого разверните ОРС-сервер, выберите пункт "
        "меню Устройство - Скачать профиль мощности. ");
}

// The box about downloading profiles is for the first start: conf_csv.ini remembers it was shown,
// and saving the settings page keeps that.
TEST_F(MainWindowTest, StartupMessageIsShownOnce) {
    // This window is gone at the end of the statement, so only the settings file can tell the next
    // one that the message was shown.
    Open()->ShowStartupMessage();
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_NE(dir_.Read("conf_csv.ini").find("ProfileHintShown=1\r\n"), std::string::npos);
    EXPECT_NE(platform::Cp1251ToUtf8(dir_.Read("conf_csv.ini")).find("E_Shapka_Table=Дата;Час;Энергия"),
              std::string::npos);  // the other settings stay

    // Opened after the mark was written. If saving the settings page dropped it, the message would
    // come again and the count below would be above 1.
    auto window = Open();
    window->findChild<QPushButton*>("SaveButton")->click();
    window->ShowStartupMessage();
    // A further window reads the file as saved, so this covers the written mark and not just what
    // the saving window remembers.
    Open()->ShowStartupMessage();
    EXPECT_EQ(messages_.shown.size(), 1u);
}

// A file given with --open is shown at once and the box does not come up; without one it comes
// after the window is up.
TEST_F(MainWindowTest, StartShowsTheFileGivenOrElseTheMessage) {
    auto window = Open();
    window->Start(QString::fromStdString(profile_));
    // Gives a message that was queued for later its chance to appear, so the empty list means that
    // none is waiting.
    QApplication::processEvents();
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_EQ(window->View().Source(), profile_);
    // A start with a file does not use up the hint: the mark is not written, and the next start
    // without a file still shows the message.
    EXPECT_EQ(dir_.Read("conf_csv.ini").find("ProfileHintShown"), std::string::npos);

    window->Start(std::nullopt);
    EXPECT_TRUE(messages_.shown.empty());  // not before the event loop runs
    QApplication::processEvents();
    EXPECT_EQ(messages_.shown.size(), 1u);
}

// A fresh folder: no conf_csv.ini. The grid has real captions, not "0".
TEST_F(MainWindowTest, FreshFolderShowsRealCaptions) {
    // Removed before the window opens, so the fixture's captions cannot come in.
    std::filesystem::remove(dir_.File("conf_csv.ini"));
    auto window = Open();
    Click(*window, profile_);
    QAbstractItemModel* grid = Grid(*window);
    // The file's header gives six columns, but the defaults name only the first four, so the last
    // two are empty.
    const char* const expected[] = {"Дата", "Час", "Энергия, кВт·ч", "Средняя мощность, кВт", "", ""};
    ASSERT_EQ(grid->columnCount(), 6);
    for (int col = 0; col < 6; ++col)
        EXPECT_EQ(grid->headerData(col, Qt::Horizontal).toString(), expected[col]) << col;
}

TEST_F(MainWindowTest, SaveWritesTheSettingsAndNewCaptionsApplyToTheNextFile) {
    auto window = Open();
    window->findChild<QLineEdit*>("E_Shapka_Table")->setText("A;B;C");
    window->findChild<QLineEdit*>("Shablon")->setText("form1.xlsx");
    window->findChild<QPushButton*>("SaveButton")->click();
    // The file is in Windows-1251, so it is converted before it is searched and printed.
    const std::string ini = platform::Cp1251ToUtf8(dir_.Read("conf_csv.ini"));
    EXPECT_NE(ini.find("E_Shapka_Table=A;B;C\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Shablon=form1.xlsx\r\n"), std::string::npos);
    // Neither the fixture nor this test sets FileName: saving also writes settings that still have
    // their default.
    EXPECT_NE(ini.find("FileName=Power.csv\r\n"), std::string::npos);
    EXPECT_EQ(window->Settings().Shablon, "form1.xlsx");

    Click(*window, profile_);
    // The captions are taken when a file is selected. "A;B;C" names three of the six columns, so
    // the third is "C" and the fourth reads "0".
    EXPECT_EQ(Grid(*window)->headerData(2, Qt::Horizontal).toString(), "C");
    EXPECT_EQ(Grid(*window)->headerData(3, Qt::Horizontal).toString(), "0");
}

TEST_F(MainWindowTest, ReportsGoToTheReportsFolderAndOpen) {
    auto window = Open();
    Click(*window, profile_);
    Action(*window, "ExcelForm1")->trigger();
    Action(*window, "CalcForm2")->trigger();
    // The text after the check is evaluated only when it fails, and then the list has a first
    // message to print.
    EXPECT_TRUE(messages_.shown.empty()) << messages_.shown.front().toStdString();
    ASSERT_EQ(opener_.opened.size(), 2u);
    // The name joins meter, month and form: Meter1_pr1.txt with data for April 2024 and form 1
    // gives Meter1_2024-04_form1.xlsx.
    EXPECT_EQ(opener_.opened[0], dir_.File("reports/Meter1_2024-04_form1.xlsx"));
    EXPECT_EQ(opener_.opened[1], dir_.File("reports/Meter1_2024-04_form2.ods"));
    EXPECT_TRUE(std::filesystem::is_regular_file(opener_.opened[0]));
    // The table in the window still has the full date with its year after both exports.
    EXPECT_EQ(window->View().Table().Cell(0, 1), "01.04.24");
}

TEST_F(MainWindowTest, MissingProgramsAreReportedAndNothingIsSaved) {
    // The same answer goes to both actions, yet only the Excel form shows this text; the Open
    // Office form has its own fixed message.
    opener_.missing = "Нет программы для открытия файлов .xlsx";
    auto window = Open();
    Click(*window, profile_);
    Action(*window, "ExcelForm2")->trigger();
    Action(*window, "CalcForm1")->trigger();
    ASSERT_EQ(messages_.shown.size(), 2u);
    EXPECT_EQ(messages_.shown[0], "Нет программы для открытия файлов .xlsx");
    EXPECT_EQ(messages_.shown[1], "Ошибка при соединении с Open Office. У Вас нет Open Office");
    // The program is looked for before anything is written, so not even the folder appears.
    EXPECT_FALSE(std::filesystem::exists(dir_.File("reports")));
    // An override cursor applies to the whole application, so one left set on the way out with an
    // error would stay on screen.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace hourview
