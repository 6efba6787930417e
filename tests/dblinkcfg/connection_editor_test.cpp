/*
 * Tests the connection editor through Run_Connection_Editor, which loads it from a shared library
 * and runs its modal dialog. Some tests give it a library that is absent, broken or without the
 * expected export, and check the outcome and message. The others queue an action with WhenShown
 * before the call, because the call returns only after the dialog closes; the action fills in
 * fields and must finish with a button that closes it.
 */
#include "dbfeeder/app/connection_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "dbfeeder/db/connection_string.h"
#include "tests/support/temp_dir.h"

namespace dbfeeder {
namespace {

class ConnectionEditorTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Must come before the application object, whose constructor chooses the platform plugin;
        // "offscreen" needs no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "dblinkcfg_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);  // lives for the whole test program
    }

    // Runs `act` on the editor's dialog once it is shown.
    static void WhenShown(std::function<void(QWidget*)> act) {
        // The zero timer fires only once an event loop runs, which here is that of the dialog, so
        // by then the dialog is the active modal widget.
        QTimer::singleShot(0, [act] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            act(dialog);
        });
    }

    template <typename T>
    static T* Child(QWidget* dialog, const char* name) {
        T* child = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    // Finds the button by its visible text and presses the first match. A missing button is
    // recorded as a failure, but the dialog then stays open.
    static void Press(QWidget* dialog, const QString& text) {
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == text) {
                button->click();
                // Stops at once, since the click may have closed the dialog that owns the
                // remaining buttons.
                return;
            }
        ADD_FAILURE() << "no button " << text.toStdString();
    }
};

TEST_F(ConnectionEditorTest, MissingLibraryIsNamedInTheMessage) {
    std::string connection = "Provider=SQLite;Data Source=a.sqlite";
    const EditorResult result = Run_Connection_Editor(connection, "libDBLinkCfgMissing.so");
    EXPECT_EQ(result.outcome, EditorOutcome::NotFound);
    EXPECT_EQ(result.message, "Не найден файл libDBLinkCfgMissing.so");
    EXPECT_EQ(connection, "Provider=SQLite;Data Source=a.sqlite");
    EXPECT_STREQ(kEditorLibrary, "libDBLinkCfg.so");
}

TEST_F(ConnectionEditorTest, BrokenLibraryIsALoadError) {
    testsupport::TempDir dir;
    // The file exists but is no library, which separates a load error from the not-found case
    // above.
    const std::string path = dir.Write("libDBLinkCfg.so", "not a shared object");
    std::string connection;
    const EditorResult result = Run_Connection_Editor(connection, path);
    EXPECT_EQ(result.outcome, EditorOutcome::LoadError);
    EXPECT_EQ(result.message, "Ошибка загрузки " + path);
}

// A library that loads but lacks the editor function counts as a cancelled edit: no message, and
// the string stays as it was.
TEST_F(ConnectionEditorTest, LibraryWithoutTheExportGivesFalse) {
    std::string connection = "Provider=SQLite;Data Source=a.sqlite";
    const EditorResult result = Run_Connection_Editor(connection, NO_EXPORT_PATH);
    EXPECT_EQ(result.outcome, EditorOutcome::Cancelled);
    EXPECT_TRUE(result.message.empty());
    EXPECT_EQ(connection, "Provider=SQLite;Data Source=a.sqlite");
}

TEST_F(ConnectionEditorTest, ConfirmedEditReplacesTheStringAndKeepsOtherKeys) {
    // Schema is not among the fields filled in below; it is here to show that a key the test does
    // not edit survives.
    std::string connection = "Provider=SQLite;Data Source=old.sqlite;Schema=plant";
    WhenShown([](QWidget* dialog) {
        Child<QComboBox>(dialog, "Provider")->setCurrentText(QStringLiteral("PostgreSQL"));
        Child<QLineEdit>(dialog, "DataSource")->setText(QStringLiteral("db.local:5433"));
        Child<QLineEdit>(dialog, "UserID")->setText(QStringLiteral("feeder"));
        // A semicolon also separates the keys of a connection string, so this password comes back
        // whole only if it is quoted on writing and unquoted by Parse.
        Child<QLineEdit>(dialog, "Password")->setText(QStringLiteral("p;w"));
        Child<QLineEdit>(dialog, "InitialCatalog")->setText(QStringLiteral("asku"));
        Press(dialog, QStringLiteral("OK"));
    });
    ASSERT_EQ(Run_Connection_Editor(connection, DBLINKCFG_PATH).outcome, EditorOutcome::Confirmed);
    const ConnectionString edited = ConnectionString::Parse(connection);
    EXPECT_EQ(edited.Get("Provider"), "PostgreSQL");
    EXPECT_EQ(edited.Get("Data Source"), "db.local:5433");
    EXPECT_EQ(edited.Get("User ID"), "feeder");
    EXPECT_EQ(edited.Get("Password"), "p;w");
    EXPECT_EQ(edited.Get("Initial Catalog"), "asku");
    EXPECT_EQ(edited.Get("Schema"), "plant");
}

// The field is changed before cancelling, so an unchanged string proves that the edit was
// discarded, not that there was none.
TEST_F(ConnectionEditorTest, CancelLeavesTheStringAlone) {
    std::string connection = "Provider=SQLite;Data Source=old.sqlite";
    WhenShown([](QWidget* dialog) {
        Child<QLineEdit>(dialog, "DataSource")->setText(QStringLiteral("new.sqlite"));
        Press(dialog, QStringLiteral("Отмена"));
    });
    EXPECT_EQ(Run_Connection_Editor(connection, DBLINKCFG_PATH).outcome, EditorOutcome::Cancelled);
    EXPECT_EQ(connection, "Provider=SQLite;Data Source=old.sqlite");
}

TEST_F(ConnectionEditorTest, TestButtonOpensTheEditedConnection) {
    testsupport::TempDir dir;
    std::string connection = "Provider=SQLite;Data Source=" + dir.File("x.sqlite");
    std::string good, bad;
    // Capturing by reference is fine here, because the action runs inside Run_Connection_Editor,
    // while good and bad are still in scope.
    WhenShown([&](QWidget* dialog) {
        Press(dialog, QStringLiteral("Проверить соединение"));
        good = Child<QLabel>(dialog, "TestResult")->text().toStdString();
        // SQLite creates a missing file but not a missing folder, so this path cannot be opened.
        Child<QLineEdit>(dialog, "DataSource")->setText(QStringLiteral("/no/such/folder/x.sqlite"));
        Press(dialog, QStringLiteral("Проверить соединение"));
        bad = Child<QLabel>(dialog, "TestResult")->text().toStdString();
        // Testing leaves the dialog open; without this press the call below would not return.
        Press(dialog, QStringLiteral("Отмена"));
    });
    Run_Connection_Editor(connection, DBLINKCFG_PATH);
    EXPECT_EQ(good, "Соединение установлено");
    // Only the prefix is fixed, as the rest is the reason for the failure; the full text is
    // printed if the check fails.
    EXPECT_EQ(bad.rfind("Нет соединения: ", 0), 0u) << bad;
}

}  // namespace
}  // namespace dbfeeder
