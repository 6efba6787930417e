/*
 * Sets up a program folder in a temporary directory, runs metersim and trelmo as child processes
 * and reads back what trelmo logs there. Start_Metersim fills places_, from which a test builds
 * the meter list it hands to Start_Trelmo, so the simulator has to come first. Progress is judged
 * by reading the thread logs again until a condition holds.
 */
#include "tests/e2e/polling/polling_run.h"

#include <stdlib.h>

#include <algorithm>
#include <sstream>

#include "tests/support/user_files.h"
#include "tests/support/wait_until.h"

namespace e2e {

void PollingRun::SetUp() {
    const char* bin = std::getenv("TRELMO_BIN_DIR");
    ASSERT_NE(bin, nullptr) << "run through ctest, which sets TRELMO_BIN_DIR";
    bin_ = bin;
    testsupport::Keep_User_Files_In(dir_.path());
}

void PollingRun::Start_Metersim(const std::vector<std::string>& args) {
    std::vector<std::string> argv{bin_ + "/metersim"};
    argv.insert(argv.end(), args.begin(), args.end());
    metersim_ = std::make_unique<testsupport::ChildProcess>(argv);
    ASSERT_TRUE(metersim_->Started());
    const std::optional<std::string> ready =
        metersim_->ReadUntil([](const std::string& line) { return line.starts_with("ready "); }, kPatience);
    ASSERT_TRUE(ready) << "metersim did not get ready";
    std::istringstream words(ready->substr(6));
    std::string word;
    while (words >> word) {
        const std::size_t eq = word.find('=');
        places_[word.substr(0, eq)] = word.substr(word.find(':', eq) + 1);
    }
}

std::string PollingRun::Metersim_Print(std::vector<std::string> args, const std::string& print) const {
    args.insert(args.begin(), bin_ + "/metersim");
    args.push_back(print);
    testsupport::ChildProcess run(args);
    return run.ReadAll(kPatience);
}

void PollingRun::Start_Trelmo(const std::vector<ListedMeter>& meters,
                              const std::vector<std::string>& settings) {
    dir_.Write("SEB_2.cfg", Meter_List_Text(meters));
    std::string ini;
    for (const std::string& line : settings)
        ini += line + "\r\n";
    dir_.Write("cnf.ini", ini);
    // Both files must be in the folder by now. Stderr is merged, so a startup error lands in the
    // failure message below.
    trelmo_ = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{bin_ + "/trelmo", "--headless", "--dir", dir_.path().string()},
        testsupport::Stderr::ToStdout);
    ASSERT_TRUE(trelmo_->Started());
    const std::optional<std::string> start = trelmo_->ReadLine(kPatience);
    ASSERT_TRUE(start && start->find("polling on") != std::string::npos)
        << "no start line: " << start.value_or("(nothing)");
}

std::optional<int> PollingRun::Stop_Trelmo() {
    return trelmo_->Terminate(kPatience);
}

// The whole log is parsed again on each call, so a polled condition sees new frames.
std::vector<LoggedFrame> PollingRun::Frames(int thread) const {
    return Logged_Frames(Read("Thread" + std::to_string(thread) + ".txt"));
}

bool PollingRun::Eventually(const std::function<bool()>& condition) {
    return testsupport::WaitUntil(condition, kPatience);
}

int Count(const std::vector<std::string>& commands, const std::string& command) {
    return static_cast<int>(std::count(commands.begin(), commands.end(), command));
}

}  // namespace e2e
