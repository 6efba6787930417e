/*
 * Checks which program a report would open with, without starting one. A fake desktop answers the
 * opener's questions from plain fields and records each start instead of carrying it out, so a
 * test can change a field between two calls and see the next one decide differently. FindProgram
 * only asks, while Open also starts something. The last test puts the main window on top, to see
 * that a negative answer stops a report before anything is written.
 */
#include "hourview/ui/desktop_opener.h"

#include <gtest/gtest.h>

#include <QAction>

#include "hourview/ui/main_window.h"
#include "tests/hourview/support/profile_fixture.h"
#include "tests/hourview/support/recorded_messages.h"
#include "tests/support/temp_dir.h"

namespace hourview {
namespace {

// A desktop as the test describes it; records what would have been started.
struct FakeDesktop {
    FakeDesktop(bool has_display, QString application, QString office_program, bool windows)
        : display(has_display),
          default_application(std::move(application)),
          office(std::move(office_program)),
          office_windows(windows) {}

    bool display = true;
    QString default_application;
    QString office;
    bool office_windows = false;
    // The result of both ways of starting, the program with arguments and the path handed to the
    // desktop.
    bool start_works = true;
    std::vector<QStringList> started;  // program first, then its arguments
    std::vector<QString> urls;

    // The functions refer to this object and read its fields at each call. It must therefore
    // outlive the opener and stay in place, which is why the tests declare it first.
    DesktopProbe Probe() {
        return {[this] { return display; },
                [this](const QString&) { return default_application; },
                [this] { return office; },
                [this](const QString&) { return office_windows; },
                [this](const QString& program, const QStringList& args) {
                    // Program and arguments go into one list, so a test can compare the whole
                    // command at once.
                    started.push_back(QStringList{program} + args);
                    return start_works;
                },
                [this](const QString& path) {
                    urls.push_back(path);
                    return start_works;
                }};
    }
};

// Each failing row has one cause. The last one has both a default program and a LibreOffice with
// windows, so only the missing display can explain its error.
TEST(DesktopOpenerTest, ADocumentOpensOnlyWithAProgramThatCanShowIt) {
    struct Case {
        const char* name;
        bool display;
        const char* default_application;
        const char* office;
        bool office_windows;
        const char* error;  // a part of the message; null when a program is found
    } const cases[] = {
        {"the desktop's program", true, "libreoffice-calc.desktop", "", false, nullptr},
        {"LibreOffice with windows", true, "", "/usr/bin/libreoffice", true, nullptr},
        {"LibreOffice without windows", true, "", "/usr/bin/libreoffice", false,
         "LibreOffice (/usr/bin/libreoffice) установлен без окон (пакет libreoffice-calc-nogui)"},
        {"no program", true, "", "", false, "Нет программы для открытия файлов .ods"},
        {"no display", false, "libreoffice-calc.desktop", "/usr/bin/libreoffice", true,
         "Нет рабочего стола, на котором можно показать отчет .ods"},
    };
    for (const Case& c : cases) {
        FakeDesktop desktop{c.display, c.default_application, c.office, c.office_windows};
        DesktopOpener opener(desktop.Probe());
        const std::optional<std::string> error = opener.FindProgram(ReportKind::Ods);
        if (c.error == nullptr) {
            // The streamed text is evaluated only when the check fails, so an empty error is not
            // dereferenced.
            EXPECT_FALSE(error) << c.name << ": " << *error;
        } else {
            // Has to be an ASSERT, as the next check dereferences the error.
            ASSERT_TRUE(error) << c.name;
            EXPECT_NE(error->find(c.error), std::string::npos) << c.name << ": " << *error;
        }
        // Asking must not start anything, whether a program is found or not.
        EXPECT_TRUE(desktop.started.empty() && desktop.urls.empty()) << c.name;
    }
}

TEST(DesktopOpenerTest, OpensWithTheDesktopsProgramOrLibreOfficeAndSaysWhenThatFails) {
    FakeDesktop desktop{true, "libreoffice-calc.desktop", "/usr/bin/libreoffice", true};
    DesktopOpener opener(desktop.Probe());
    EXPECT_FALSE(opener.Open("/r/a.xlsx", ReportKind::Xlsx));
    // With both programs present the desktop's default one is preferred, and it gets the path
    // through the desktop.
    EXPECT_EQ(desktop.urls, std::vector<QString>{"/r/a.xlsx"});

    // Without a default program LibreOffice is started directly, with the document as its only
    // argument.
    desktop.default_application.clear();
    EXPECT_FALSE(opener.Open("/r/b.ods", ReportKind::Ods));
    ASSERT_EQ(desktop.started.size(), 1u);
    EXPECT_EQ(desktop.started[0], (QStringList{"/usr/bin/libreoffice", "/r/b.ods"}));

    // The default program is still cleared, so it is the LibreOffice start that fails. The message
    // names the document and its file type.
    desktop.start_works = false;
    EXPECT_EQ(opener.Open("/r/c.ods", ReportKind::Ods),
              "Не удалось открыть /r/c.ods программой для файлов .ods");
}

// Only the headless LibreOffice: the window says so and starts nothing, so no report nor lock file
// is left behind. The suite's Qt environment (main_window_test.cpp) provides the application.
TEST(DesktopOpenerTest, WindowSaysSoWhenOnlyAHeadlessLibreOfficeIsInstalled) {
    testsupport::TempDir dir;
    const std::string profile = dir.Write("M_pr1.txt", hourview_test::ProfileBytes(hourview_test::MonthLines(
                                                           28, "02.23", [](int, int) { return 1; })));
    // No default program and an office without windows: the table's third row, now seen from the
    // window.
    FakeDesktop desktop{true, "", "/usr/bin/libreoffice", false};
    DesktopOpener opener(desktop.Probe());
    hourview_test::RecordedMessages messages;
    MainWindow window(dir.path(), dir.path() / "no-templates", messages, opener);
    window.SelectPath(QString::fromStdString(profile));
    for (const char* action : {"ExcelForm1", "CalcForm2"})
        window.findChild<QAction*>(action)->trigger();
    // One message for each action. The Excel form passes on the opener's text, the Open Office
    // form shows a fixed one of its own.
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_TRUE(messages.shown[0].contains("установлен без окон")) << messages.shown[0].toStdString();
    EXPECT_EQ(messages.shown[1], "Ошибка при соединении с Open Office. У Вас нет Open Office");
    EXPECT_TRUE(desktop.started.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.File("reports")));
}

}  // namespace
}  // namespace hourview
