/*
 * Drives the loader's main window without a display and checks its controls, the files it writes
 * and the state of the loader behind it. The fixture replaces the message box, the day prompt and
 * the connection editor with functions that record calls or return prepared answers, and the clock
 * with a variable. A test first sets up the folder and these answers, then builds the window with
 * its first call to Window(), calls Start() if it needs settings or a connection, and works on
 * controls found by object name.
 */
#include "dbfeeder/ui/main_window.h"

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include "dbfeeder/core/loader_settings.h"
#include "tests/support/temp_dir.h"

namespace dbfeeder {
namespace {

using ::testing::ElementsAre;

// A local time on the fixed day 14.12.2026, which the labels and log lines below show. The
// arguments have to form a valid time, since the encoded result is dereferenced directly.
std::chrono::system_clock::time_point At(int hour, int minute, int second) {
    return platform::FromOleLocal(*platform::EncodeDateTime({2026, 12, 14, hour, minute, second, 0}));
}

class MainWindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Qt picks its platform plugin when the application object is made, so this has to be set
        // before that.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Static because QApplication goes on using argc and argv as long as it lives.
        static int argc = 1;
        static char name[] = "dbfeeder_ui_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);  // lives for the whole test program
    }

    // The functions read the members when called, not now, so a test can change answer, editor or
    // edited between two clicks.
    MainWindowTest() {
        services.message = [this](QWidget*, const QString& text) { messages.push_back(text.toStdString()); };
        services.ask_days = [this](QWidget*) { return answer; };
        services.edit_connection = [this](std::string& connection) {
            ++edits;
            // Only a confirmed edit changes the string; after any other outcome the caller keeps
            // what it passed in.
            if (editor.outcome == EditorOutcome::Confirmed)
                connection = edited;
            return editor;
        };
    }

    // Built on first use, so that a test can write cnf.ini and DB_Put.cfg beforehand. The clock
    // function reads now at each call, so assigning to now moves the window's time.
    MainWindow& Window() {
        if (!window)
            window =
                std::make_unique<MainWindow>(dir.path().string() + "/", services, [this] { return now; });
        return *window;
    }

    template <typename T>
    T* Child(const char* name) {
        T* child = Window().findChild<T*>(QString::fromLatin1(name));
        // EXPECT, because ASSERT returns without a value and does not compile in a function that
        // returns a pointer. A missing control marks the test as failed and gives null.
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    testsupport::TempDir dir;
    std::chrono::system_clock::time_point now = At(10, 0, 0);
    WindowServices services;
    std::vector<std::string> messages;
    // No value stands for a cancelled prompt, an empty string for a confirmed one with no text.
    std::optional<QString> answer;
    EditorResult editor;
    std::string edited;
    int edits = 0;
    // Declared last so that it is destroyed first, while the folder and the members its functions
    // refer to still exist.
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, HasEveryControlWithItsText) {
    EXPECT_EQ(Window().windowTitle().toStdString(), "Загрузчик данных");
    EXPECT_EQ(Window().size(), QSize(925, 580));
    const std::pair<const char*, const char*> buttons[] = {{"Button1", "Сохранить настройки"},
                                                           {"Button2", "Настройка соединения"},
                                                           {"Button7", "Упаковать вручную"},
                                                           {"Button8", "Дополнительно"}};
    for (const auto& [name, text] : buttons)
        EXPECT_EQ(Child<QPushButton>(name)->text().toStdString(), text);
    EXPECT_EQ(Child<QCheckBox>("CanDeleteDays_TI1min")->text().toStdString(),
              "Удалять временные таблицы из базы");
    EXPECT_EQ(Child<QLabel>("Label6")->text().toStdString(), "Версия 1.14");
    EXPECT_EQ(Child<QLabel>("BuildVersion")->text().toStdString(), "Сборка " PROJECT_VERSION_TEXT);
    EXPECT_EQ(Child<QSpinBox>("SpinTimer")->maximum(), 1000000);
    // Nothing to compare here: Child itself fails the test when a control is missing.
    for (const char* name : {"filedir", "DateTimePicker1", "DaysDelet_TI1min", "MemoFiles", "ListBoxLog",
                             "LabelConnect", "Labelcnct", "Shape"})
        Child<QWidget>(name);
    std::vector<std::string> menu;
    for (QAction* action : Window().TrayMenu()->actions())
        menu.push_back(action->isSeparator()
                           ? "-"
                           : (action->text() + " " + action->shortcut().toString()).toStdString());
    EXPECT_THAT(menu, ElementsAre("&Развернуть Ctrl+R", "Свернуть Ctrl+H", "-", "Выход Alt+X"));
}

TEST_F(MainWindowTest, SettingsShowAndSaveWhereTheyBelong) {
    dir.Write("cnf.ini",
              "[Location]\r\nDirInput=In\\\r\n[Timer]\r\nInterval=7\r\n[Time]\r\nArch_TI_4days=1:30:00\r\n");
    dir.Write("DB_Put.cfg", "Provider=SQLite;Data Source=" + dir.File("db.sqlite") + "\r\n");
    Window().Start();
    EXPECT_EQ(Child<QLineEdit>("filedir")->text().toStdString(), "In\\");
    EXPECT_EQ(Child<QSpinBox>("SpinTimer")->value(), 7);
    // The cnf.ini above has no entry for this box, so it is ticked by default.
    EXPECT_TRUE(Child<QCheckBox>("CanDeleteDays_TI1min")->isChecked());

    Child<QSpinBox>("SpinTimer")->setValue(3);  // written at once
    EXPECT_EQ(Load_Settings(dir.File("cnf.ini")).interval, 3);
    Child<QLineEdit>("filedir")->setText("Other");
    Child<QSpinBox>("DaysDelet_TI1min")->setValue(9);
    EXPECT_EQ(Window().Loader().Settings().days_delete_ti1min, 9);  // in memory at once
    // The interval is saved on change, but the folder waits for Button1: the file still has the
    // old one although the field shows "Other".
    EXPECT_EQ(Load_Settings(dir.File("cnf.ini")).dir_input, "In\\");
    Child<QPushButton>("Button1")->click();
    const LoaderSettings saved = Load_Settings(dir.File("cnf.ini"));
    EXPECT_EQ(saved.dir_input, "Other");
    EXPECT_EQ(saved.days_delete_ti1min, 9);
    // 1:30:00 in seconds, 3600 + 1800; saving must not lose it.
    EXPECT_EQ(saved.arch_ti_4days, 5400);
    EXPECT_TRUE(messages.empty());
}

TEST_F(MainWindowTest, MissingConnectionFileAsksTheEditorAndSavesItsString) {
    editor.outcome = EditorOutcome::Confirmed;
    edited = "Provider=SQLite;Data Source=" + dir.File("new.sqlite");
    Window().Start();
    const std::string cfg = dir.File("DB_Put.cfg");
    EXPECT_THAT(messages,
                ElementsAre("Не найден файл " + cfg, "Не найден файл настройси связи с базой данных " + cfg));
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(dir.Read("DB_Put.cfg"), edited + "\r\n");
    struct stat info {};
    ::stat(cfg.c_str(), &info);
    // Readable and writable by the owner only, since a connection string can hold a password.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(Window().Loader().Db().IsOpen());
    EXPECT_EQ(Child<QLabel>("Labelcnct")->text().toStdString(),
              "Соединение восстановлено 14.12.2026 10:00:00");
}

TEST_F(MainWindowTest, EditorLibraryMissingShowsItsMessageAndLeavesNoConnection) {
    editor = {EditorOutcome::NotFound, "Не найден файл libDBLinkCfg.so"};
    Window().Start();
    EXPECT_THAT(messages.back(), "Не найден файл libDBLinkCfg.so");
    EXPECT_FALSE(std::filesystem::exists(dir.File("DB_Put.cfg")));
    EXPECT_FALSE(Window().Loader().Db().IsOpen());
    // rfind with position 0 gives 0 only when the line begins with this text; what follows it is
    // not compared.
    EXPECT_EQ(Window().Loader().Log().Lines().back().rfind("Не соединился с БД при запуске", 0), 0u);
}

TEST_F(MainWindowTest, ConnectionButtonClosesEditsAndReopens) {
    dir.Write("DB_Put.cfg", "Provider=SQLite;Data Source=" + dir.File("a.sqlite") + "\r\n");
    Window().Start();
    ASSERT_TRUE(Window().Loader().Db().IsOpen());
    now = At(10, 5, 0);
    editor.outcome = EditorOutcome::Cancelled;
    Child<QPushButton>("Button2")->click();
    EXPECT_FALSE(Window().Loader().Db().IsOpen());  // closed for the editor, not reopened
    EXPECT_EQ(Child<QLabel>("Labelcnct")->text().toStdString(), "Соединение разорвано 14.12.2026 10:05:00");

    // Second round, starting from a closed connection: confirming saves the new string and opens
    // it.
    editor.outcome = EditorOutcome::Confirmed;
    edited = "Provider=SQLite;Data Source=" + dir.File("b.sqlite");
    Child<QPushButton>("Button2")->click();
    EXPECT_TRUE(Window().Loader().Db().IsOpen());
    EXPECT_EQ(dir.Read("DB_Put.cfg"), edited + "\r\n");
    EXPECT_EQ(Window().Loader().Log().Lines().back().rfind("Cоединение прошло удачно ", 0), 0u);
}

TEST_F(MainWindowTest, ConnectionFileThatCannotBeWrittenIsToldAndTheStringStillUsed) {
    // A folder where the file should be: it reads as empty and cannot be replaced.
    std::filesystem::create_directory(dir.File("DB_Put.cfg"));
    Window().Start();
    // The path exists, so Start does not report a missing file.
    ASSERT_TRUE(messages.empty());
    editor.outcome = EditorOutcome::Confirmed;
    edited = "Provider=SQLite;Data Source=" + dir.File("b.sqlite");
    Child<QPushButton>("Button2")->click();
    EXPECT_THAT(messages, ElementsAre("Не удалось записать файл " + dir.File("DB_Put.cfg") +
                                      "; настройка соединения действует до выхода из программы"));
    EXPECT_TRUE(Window().Loader().Db().IsOpen());

    messages.clear();
    editor.outcome = EditorOutcome::Cancelled;
    Child<QPushButton>("Button2")->click();
    EXPECT_TRUE(messages.empty());  // nothing to save
}

TEST_F(MainWindowTest, LogListKeepsTheNewestThirty) {
    // 31 entries for a list of 30: m1 drops off the top and the newest stands last.
    for (int i = 1; i <= 31; ++i)
        Window().Loader().Log().Log("m" + std::to_string(i));
    auto* list = Child<QListWidget>("ListBoxLog");
    ASSERT_EQ(list->count(), 30);
    EXPECT_EQ(list->item(0)->text().toStdString(), "m2 14.12.2026 10:00:00");
    EXPECT_EQ(list->item(29)->text().toStdString(), "m31 14.12.2026 10:00:00");
}

// -1234567 is refused although it is a whole number, and so is empty text. Four clicks give three
// messages, because a cancelled prompt shows none.
TEST_F(MainWindowTest, ManualPackingRefusesWhatIsNotANumber) {
    for (const char* text : {"abc", "-1234567", ""}) {
        answer = QString::fromUtf8(text);
        Child<QPushButton>("Button7")->click();
    }
    answer.reset();  // cancelled: nothing at all
    Child<QPushButton>("Button7")->click();
    EXPECT_THAT(messages, ElementsAre("Неверное значение", "Неверное значение", "Неверное значение"));
}

TEST_F(MainWindowTest, ExtraSettingsStoreTheChosenDatabaseType) {
    // The click on Button8 does not return until the modal dialog closes. The timer is therefore
    // set before it and fires inside the dialog's own event loop, where it picks the type and
    // presses OK.
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        for (QRadioButton* choice : dialog->findChildren<QRadioButton*>())
            if (choice->text() == QStringLiteral("PostgreSQL, SQLite"))
                choice->click();
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("OK"))
                button->click();
    });
    Child<QPushButton>("Button8")->click();
    // OK alone puts the choice into memory and into cnf.ini; Button1 is not needed.
    EXPECT_EQ(Window().Loader().Settings().type_database, DatabaseType::PostgreSqlSqlite);
    EXPECT_EQ(Load_Settings(dir.File("cnf.ini")).type_database, DatabaseType::PostgreSqlSqlite);
}

TEST_F(MainWindowTest, IndicatorAndFileList) {
    Window().SetWriting(true);
    EXPECT_TRUE(Child<QLabel>("Shape")->property("writing").toBool());
    Window().SetWriting(false);
    EXPECT_FALSE(Child<QLabel>("Shape")->property("writing").toBool());
    Window().ShowFiles({"a.ti", "TI.TI2"});
    // A second list replaces the first instead of adding to it.
    Window().ShowFiles({"b.Rg"});
    auto* files = Child<QListWidget>("MemoFiles");
    ASSERT_EQ(files->count(), 1);
    EXPECT_EQ(files->item(0)->text().toStdString(), "b.Rg");
}

TEST_F(MainWindowTest, TrayMenuOffersOnlyTheOtherState) {
    // States in menu order: restore, minimise, separator, exit. The separator counts as enabled,
    // which is the third value in each list below.
    const auto enabled = [this] {
        std::vector<bool> states;
        for (QAction* action : Window().TrayMenu()->actions())
            states.push_back(action->isEnabled());
        return states;
    };
    EXPECT_THAT(enabled(), ElementsAre(true, false, true, true));  // hidden at start
    Window().Restore();
    EXPECT_TRUE(Window().isVisible());
    EXPECT_THAT(enabled(), ElementsAre(false, true, true, true));
    Window().Minimise();
    EXPECT_FALSE(Window().isVisible());
    EXPECT_THAT(enabled(), ElementsAre(true, false, true, true));
}

}  // namespace
}  // namespace dbfeeder
