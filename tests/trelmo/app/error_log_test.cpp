/*
 * Passes throwing callables to Run_Logging_Exceptions and reads back the log: an exception adds
 * one line and does not leave the call, so the next callable still runs.
 */
#include "trelmo/app/error_log.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/support/temp_dir.h"
#include "tests/trelmo/app/polling_test_support.h"

namespace trelmo {
namespace {

struct TimerFault {};

TEST(ErrorLog, AppendsDateTimeMessageAndClassNameAndCarriesOn) {
    testsupport::TempDir dir;
    testing::SteppingClock clock;  // 15.03.2024 12:00:00
    const std::string log = dir.File("error_set4.log");
    bool after = false;
    Run_Logging_Exceptions(log, clock, [] { throw std::out_of_range("index 7"); });
    // TimerFault is not a std::exception, so there is no what() to log: a fixed text takes its
    // place, while the class name is still found.
    Run_Logging_Exceptions(log, clock, [] { throw TimerFault{}; });
    Run_Logging_Exceptions(log, clock, [&] { after = true; });
    EXPECT_TRUE(after);
    EXPECT_EQ(dir.Read("error_set4.log"),
              "15.03.2024 12:00:00: index 7 . Class Name = std::out_of_range\r\n"
              "15.03.2024 12:00:00: exception without a message . Class Name = "
              "trelmo::(anonymous namespace)::TimerFault\r\n");
}

}  // namespace
}  // namespace trelmo
