#pragma once
// One end-to-end run: a program folder, metersim serving the meters and `trelmo --headless` polling
// them. Tests wait for what the programs write (files, log lines), never for fixed times.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/polling/exchange_log_reader.h"
#include "tests/e2e/polling/meter_list_text.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace e2e {

using std::chrono::milliseconds;

// Long enough for a loaded machine; a healthy run takes a fraction of it.
constexpr milliseconds kPatience{20'000};

class PollingRun : public ::testing::Test {
  protected:
    void SetUp() override;

    // Starts metersim with `args` (lines, meters, clock); the places of its lines by name
    // ("127.0.0.1:PORT" or "/dev/pts/N") once it is ready.
    void Start_Metersim(const std::vector<std::string>& args);
    // What metersim prints with `args` and one of --print-expected, --print-profile.
    std::string Metersim_Print(std::vector<std::string> args, const std::string& print) const;

    // Writes the meter list and settings (CR LF lines) into the folder, then starts trelmo and waits
    // for its start line.
    void Start_Trelmo(const std::vector<ListedMeter>& meters, const std::vector<std::string>& settings);
    // SIGTERM; the exit status, empty when it did not end within the patience.
    std::optional<int> Stop_Trelmo();

    // Bytes of a file of the program folder; empty when it is missing.
    std::string Read(const std::string& name) const { return dir_.Read(name); }
    std::string File(const std::string& name) const { return dir_.File(name); }
    std::vector<LoggedFrame> Frames(int thread) const;
    // True as soon as `condition` holds, false after the patience.
    static bool Eventually(const std::function<bool()>& condition);
    // The requests sent so far by `thread` to the meter at `adress`.
    std::vector<std::string> Commands(int thread, const std::string& adress) const {
        return Commands_To(Frames(thread), adress);
    }

    testsupport::TempDir dir_;
    std::string bin_;
    std::map<std::string, std::string> places_;
    std::unique_ptr<testsupport::ChildProcess> metersim_;
    std::unique_ptr<testsupport::ChildProcess> trelmo_;
};

// "R", "36", ... as many times as they occur in `commands`.
int Count(const std::vector<std::string>& commands, const std::string& command);

}  // namespace e2e
