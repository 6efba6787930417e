#pragma once
// The operator window in a throw-away program folder, on Qt's offscreen platform, with the message
// boxes and file choosers answered by the test, and helpers that act in a modal dialog the way an
// operator does (typing, ticking, clicking its buttons).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock/clock.h"
#include "tests/support/temp_dir.h"
#include "trelmo/app/qt_main_thread_call.h"
#include "trelmo/model/tables.h"
#include "trelmo/ui/main_window.h"
#include "trelmo/ui/operator_dialogs.h"

namespace trelmo::testing {

// The application lives for the test run and goes before the program's static objects do.
class QtEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

  private:
    int argc_ = 1;
    char name_[16] = "trelmo_ui_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

class ScriptedDialogs final : public OperatorDialogs {
  public:
    Answer Ask(QWidget*, const QString& text) override {
        asked.push_back(text);
        const Answer answer = answers.empty() ? Answer::Cancel : answers.front();
        if (!answers.empty())
            answers.pop_front();
        return answer;
    }
    void Tell(QWidget*, const QString& text) override { told.push_back(text); }
    void Warn(QWidget*, const QString& text) override { warned.push_back(text); }
    QString Open_File_Name(QWidget*, const QString&) override { return file; }
    QString Save_File_Name(QWidget*, const QString&) override { return file; }
    bool Open_Document(const QString& path) override {
        opened.push_back(path);
        return true;
    }

    std::deque<Answer> answers;
    std::vector<QString> asked;
    std::vector<QString> told;
    std::vector<QString> warned;
    std::vector<QString> opened;
    QString file;
};

class FakeServer final : public OpcServerState {
  public:
    int32_t Client_Count() const override { return clients; }
    int32_t Group_Count() const override { return groups; }
    void Shut_Down() override { ++shut_down; }
    int32_t clients = 0;
    int32_t groups = 0;
    int shut_down = 0;
};

// Runs `act` inside the next modal dialog's own event loop, as soon as it shows.
template <class Dialog, class Act>
void In_Dialog(Dialog* dialog, Act act) {
    QTimer::singleShot(0, dialog, [dialog, act] { act(*dialog); });
}

// The dialog button with `caption` ("OK", "Cancel").
inline void Click_Button(QWidget& dialog, const QString& caption) {
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        if (button->text() == caption && button->isVisible()) {
            button->click();
            return;
        }
    ADD_FAILURE() << "no button " << caption.toStdString();
}

template <class Widget>
Widget& Child(QObject& parent, const char* name) {
    Widget* child = parent.findChild<Widget*>(name);
    if (child == nullptr)
        throw std::runtime_error(std::string("no control ") + name);
    return *child;
}

// Serves the window's events until `condition` holds; false after `patience`.
inline bool Serve_Until(const std::function<bool()>& condition, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

inline TSET4TM Meter_Named(const std::string& Name, const std::vector<int32_t>& params = {}) {
    TSET4TM meter;
    meter.Name = Name;
    meter.Port = "\\\\.\\COM1";
    meter.Kol_Params = static_cast<int32_t>(params.size());
    for (std::size_t j = 0; j < params.size(); ++j)
        meter.Numbers_Of_Params_Which_IN_Opros.Set(j + 1, params[j]);
    return meter;
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override { Make_Window(false); }
    void TearDown() override {
        window.reset();
        program.reset();
    }

    // A new window over a new program in the same folder; the old one has exited first.
    void Make_Window(bool use_tray) {
        window.reset();
        program.reset();
        program = std::make_unique<OperatorServices>(dir.path(), clock, call);
        window = std::make_unique<TOPCForm>(
            dir.path(), *program,
            WindowServices{dialogs, server, nullptr, use_tray, [this] { return broker_state; }});
    }

    // A started window whose meter list holds `meters` (with telephone numbers "tel<i>"), polling off.
    void Start_With(const std::vector<TSET4TM>& meters) {
        window->Start_Up();
        Tables& tables = program->Control().tables;
        tables.Resize_Meters(static_cast<int32_t>(meters.size()));
        for (std::size_t i = 0; i < meters.size(); ++i) {
            tables.Meters[i + 1] = meters[i];
            tables.Telefony[i + 1].NomerTelefona = "tel" + std::to_string(i + 1);
        }
        window->Refresh_ListBox();
        window->show();
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        const Tables& tables = program->Control().tables;
        for (int32_t slot = 1; slot <= tables.Kol_SET4TM; ++slot)
            names.push_back(tables.Meters[static_cast<std::size_t>(slot)].Name);
        return names;
    }

    void Select(int row) {
        window->List()->setCurrentRow(row);
        window->ListBox_Click(row);
    }

    QPushButton& Top_Button(const char* name) { return Child<QPushButton>(*window, name); }

    testsupport::TempDir dir;
    platform::SystemClock clock;
    QtMainThreadCall call;
    ScriptedDialogs dialogs;
    FakeServer server;
    std::string broker_state;  // what the MQTT output says of its broker
    std::unique_ptr<OperatorServices> program;
    std::unique_ptr<TOPCForm> window;
};

}  // namespace trelmo::testing
