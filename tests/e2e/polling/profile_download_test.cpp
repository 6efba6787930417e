// SIGUSR1 makes trelmo download every meter's power profile into monthly files under
// "profils/20yy/mm". The poller dates the records by the PC's clock, so metersim's clock is pinned
// to the same moment; every line written must then be one of metersim's records, and every finished
// half hour of this month and the last must be there.

#include <signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <set>
#include <sstream>

#include "tests/e2e/polling/polling_run.h"

namespace e2e {
namespace {

// The header line in the files' code page (Windows-1251).
const std::string kHeader =
    "\xC4\xE0\xF2\xE0;\xC2\xF0\xE5\xEC\xFF;\"\xFD\xED\xE5\xF0\xE3\xE8\xFF (\xEA\xC2\xF2\xB7\xF7)\";"
    "\"P(\xEA\xC2\xF2)\";\"-\";\"-\";";

struct Month {
    int year;
    int month;
};

Month Previous(Month m) {
    return m.month == 1 ? Month{m.year - 1, 12} : Month{m.year, m.month - 1};
}

std::string Two(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n % 100);
    return text;
}

std::string Monthly_File(const Month& m, const std::string& name) {
    return "profils/20" + Two(m.year) + "/" + Two(m.month) + "/" + name + "_pr1.txt";
}

std::vector<std::string> Lines_Of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// metersim's records of one meter as profile file lines.
std::set<std::string> Simulated_Lines(const std::string& listing, const std::string& meter) {
    std::set<std::string> lines;
    for (const std::string& line : Lines_Of(listing))
        if (line.starts_with(meter + " "))
            lines.insert(line.substr(line.find(' ', line.find(' ', meter.size() + 1) + 1) + 1));
    return lines;
}

// "dd.mm.yy hh:nn" of a half hour, for a time in seconds since the epoch.
std::string Stamp(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%d.%m.%y %H:%M", &local);
    return text;
}

class ProfileDownload : public PollingRun {};

TEST_F(ProfileDownload, MonthlyFilesHoldTheMetersRecords) {
    const std::time_t start = std::time(nullptr);
    std::tm now{};
    localtime_r(&start, &now);
    char sim_time[32];
    std::strftime(sim_time, sizeof sim_time, "%Y-%m-%dT%H:%M:%S", &now);
    const Month current{now.tm_year + 1900, now.tm_mon + 1};
    if (now.tm_mday == 1 && now.tm_hour == 0)
        GTEST_SKIP() << "no half hour of this month is old enough for the files yet";

    const std::string pty = File("ttySIM0");
    // Meter 007 keeps records ten times finer, which its DTR option accounts for.
    const std::vector<std::string> sim = {
        "--pty",  "line=" + pty, "--meter", "line:006:00000", "--meter", "line:007:00000,dtr",
        "--baud", "0",           "--time",  sim_time,         "--freeze"};
    ASSERT_NO_FATAL_FAILURE(Start_Metersim(sim));
    const std::vector<ListedMeter> meters = {
        {.Name = "Plain", .Port = pty, .Adress_SEB_2 = "006", .params = {1}, .Zapret_Avto_Opros = true},
        {.Name = "Fine",
         .Port = pty,
         .Adress_SEB_2 = "007",
         .params = {1},
         .Zapret_Avto_Opros = true,
         .DTR = true},
    };
    ASSERT_NO_FATAL_FAILURE(Start_Trelmo(meters, {}));
    trelmo_->Signal(SIGUSR1);
    const std::vector<std::string> files = {
        Monthly_File(current, "Plain"), Monthly_File(Previous(current), "Plain"),
        Monthly_File(current, "Fine"), Monthly_File(Previous(current), "Fine")};
    ASSERT_TRUE(Eventually([&] {
        return std::all_of(files.begin(), files.end(),
                           [&](const std::string& f) { return std::filesystem::exists(File(f)); });
    }));
    EXPECT_EQ(Stop_Trelmo(), 0);

    std::tm end{};
    const std::time_t finish = std::time(nullptr);
    localtime_r(&finish, &end);
    if (end.tm_mon != now.tm_mon)
        GTEST_SKIP() << "the month ended during the run";

    const std::string listing = Metersim_Print(sim, "--print-profile");
    for (const auto& [name, key] : {std::pair{"Plain", "line:006"}, std::pair{"Fine", "line:007"}}) {
        SCOPED_TRACE(name);
        const std::set<std::string> simulated = Simulated_Lines(listing, key);
        ASSERT_FALSE(simulated.empty());
        std::set<std::string> written;  // stamps
        std::vector<std::string> wrong;
        for (const Month& m : {Previous(current), current}) {
            const std::vector<std::string> lines = Lines_Of(Read(Monthly_File(m, name)));
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines[0], kHeader);
            for (std::size_t i = 1; i < lines.size(); ++i) {
                const std::string& line = lines[i];
                if (line.substr(3, 5) != Two(m.month) + "." + Two(m.year))
                    wrong.push_back("in the wrong month: " + line);
                if (!simulated.contains(line))
                    wrong.push_back("not a record of the meter: " + line);
                if (!written.insert(line.substr(0, 14)).second)
                    wrong.push_back("twice: " + line);
            }
        }
        // Every half hour from the start of last month to an hour ago is there.
        std::tm first = now;
        first.tm_mday = 1;
        first.tm_hour = first.tm_min = first.tm_sec = 0;
        first.tm_mon -= 1;
        first.tm_isdst = -1;
        for (std::time_t t = std::mktime(&first); t <= start - 3600; t += 1800)
            if (!written.contains(Stamp(t)))
                wrong.push_back("missing: " + Stamp(t));
        EXPECT_THAT(wrong, ::testing::IsEmpty());
        // The download copy holds the same lines.
        EXPECT_EQ(Lines_Of(Read(std::string(name) + "prN_1.txt")).size(), written.size() + 1);
    }
}

}  // namespace
}  // namespace e2e
