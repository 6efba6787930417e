#pragma once
// A loader context over a fake database, a set clock and a log in a temporary folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbfeeder/core/loader_context.h"
#include "tests/dbfeeder/core/fake_database.h"
#include "tests/support/temp_dir.h"

namespace dbfeeder {

inline std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour, int minute,
                                                       int second, int millisecond = 0) {
    return platform::FromOleLocal(
        *platform::EncodeDateTime({year, month, day, hour, minute, second, millisecond}));
}

class LoaderFixture : public ::testing::Test {
  protected:
    // The window's log lines without their time stamps.
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const std::string& line : log.Lines())
            texts.push_back(line.substr(0, line.size() - 20));
        return texts;
    }

    testsupport::TempDir dir;
    std::chrono::system_clock::time_point now = LocalTime(2025, 3, 5, 14, 7, 9);
    Clock clock = [this] { return now; };
    FakeDatabase db;
    LoaderSettings settings;
    LoaderState state;
    MessageLog log{dir.File("error_log.log"), clock};
    NoLoaderHooks hooks;
    LoaderContext context{db, settings, state, log, hooks, clock, dir.path().string() + "/"};
};

}  // namespace dbfeeder
