// An exception that reaches the event loop goes to "error_set4.log" in the working directory and the
// program goes on.

#include "trelmo/ui/logging_application.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace trelmo {
namespace {

// Throws only for QEvent::User; other events take the normal path, so Qt's own traffic raises
// nothing.
class ThrowingObject final : public QObject {
  public:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User)
            throw std::runtime_error("grid row out of range");
        return QObject::event(event);
    }
};

class FixedClock final : public platform::TimeSource {
  public:
    std::chrono::steady_clock::time_point Monotonic() override { return {}; }
    double NowLocal() override { return 45366.5; }  // 15.03.2024 12:00:00
    void Sleep(std::chrono::milliseconds) override {}
};

TEST(LoggingApplication, AnExceptionInAnEventHandlerIsLoggedAndTheLoopGoesOn) {
    // The last argument 0 keeps a platform already chosen in the environment; otherwise no display
    // is needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testsupport::TempDir dir;
    const std::filesystem::path before = std::filesystem::current_path();
    // The log goes to the working directory, so the test moves into its own and back afterwards.
    std::filesystem::current_path(dir.path());
    {
        FixedClock clock;
        // Qt keeps references to argc and argv, so both are declared before app and outlive it.
        int argc = 1;
        char name[] = "logging_application_test";
        char* argv[] = {name, nullptr};
        LoggingApplication app(argc, argv, clock);
        ThrowingObject object;
        QEvent first(QEvent::User);
        // sendEvent borrows the stack event and returns false because the handler threw. postEvent
        // takes ownership, so the second event is on the heap.
        EXPECT_FALSE(QCoreApplication::sendEvent(&object, &first));
        QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
        QCoreApplication::processEvents();
    }
    std::filesystem::current_path(before);
    const std::string line =
        "15.03.2024 12:00:00: grid row out of range . Class Name = std::runtime_error\r\n";
    // One line from the direct event and one from the posted one, so the second was appended.
    EXPECT_EQ(dir.Read("error_set4.log"), line + line);
}

}  // namespace
}  // namespace trelmo
