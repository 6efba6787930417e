/*
 * Turns downloaded half-hour records into text lines for the previous and the current month and
 * stores them on disk. Save_Profil() builds the lines, removes repeats, writes one file with both
 * months, then splits the lines by month and merges them into the monthly files under "profils".
 * Throughout, element 0 of a line list is the header and data starts at 1. The first 14 characters
 * of a data line are its timestamp, which serves as the key for finding repeats and for merging.
 */
#include "trelmo/meter/profile_file.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>

#include "platform/codepage/cp1251.h"
#include "platform/datetime/ole_date.h"
#include "platform/numfmt/number_format.h"
#include "platform/textfile/text_file.h"
#include "trelmo/meter/frame_log.h"

namespace trelmo {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kStampLength = 14;          // "dd.mm.yy hh:nn"
constexpr std::size_t kRepeatLength = 19;         // stamp, separator and the start of the energy
constexpr int kNewestRecordAgeSeconds = 38 * 60;  // a younger half hour may still be filling

std::string Header(const std::string& S) {
    const std::string Q = "\"";
    return "Дата" + S + "Время" + S + Q + "энергия (кВт·ч)" + Q + S + Q + "P(кВт)" + Q + S + Q + "-" + Q + S +
           Q + "-" + Q + S;
}

// A line shorter than the stamp is returned whole, so short lines in an existing file do not
// throw.
std::string_view Stamp(std::string_view line) {
    return line.substr(0, kStampLength);
}

// Leaves out month and year, so two results compare correctly only within the same month.
int Seconds_In_Month(const platform::DateTime& t) {
    return ((t.day - 1) * 24 + t.hour) * 3600 + t.minute * 60 + t.second;
}

// The data lines of one month's records in time order; with a limit, only half hours that started
// at least 38 minutes before it.
void Add_Month(std::vector<std::string>& lines, const ProfileRecords& records, const TSET4TM& meter, int year,
               int month, std::optional<platform::DateTime> now, const std::string& S) {
    // Odd months use the first half of the records and even months the second. Neighbouring
    // months, December and January included, differ in parity and so do not share records.
    const int first = month % 2 == 1 ? 1 : kRecordsPerMonth + 1;
    // A Profil_E of 12345 stands for 1.2345, or for 0.12345 when DTR is set; power is scaled
    // likewise by 100 or 1000.
    const double energy_divisor = meter.DTR ? 100000 : 10000;
    const double power_divisor = meter.DTR ? 1000 : 100;
    for (int s = 0; s < kRecordsPerMonth; ++s) {
        const int r = first + s;
        if (!records.Profil_Good[r])
            continue;
        platform::DateTime start;
        start.year = year;
        start.month = month;
        // Two half hours make an hour and 48 make a day: s = 49 gives day 2, hour 24 % 24 = 0 and
        // minute 30.
        start.day = s / 48 + 1;
        start.hour = (s / 2) % 24;
        start.minute = 30 * (s % 2);
        const std::optional<double> stamp = platform::EncodeDateTime(start);
        if (!stamp)
            continue;  // 29 February of a non-leap year, day 31 of a short month
        // A half hour from 10:00 is left out at 10:37 and taken at 10:38. Slots later than now are
        // dropped here too.
        if (now && Seconds_In_Month(start) + kNewestRecordAgeSeconds > Seconds_In_Month(*now))
            continue;
        lines.push_back(platform::FormatProfileStamp(*stamp) + S +
                        platform::FormatGeneral(static_cast<double>(records.Profil_E[r]) / energy_divisor) +
                        S +
                        platform::FormatGeneral(static_cast<double>(records.Profil_P[r]) / power_divisor) +
                        S + "-" + S + "-" + S);
    }
}

// The monthly file after the merge; empty when the existing file cannot be read, so that it is not
// replaced by this download alone.
std::optional<std::vector<std::string>> Merged(const std::string& path,
                                               const std::vector<std::string>& month) {
    std::error_code error;
    if (!fs::exists(path, error)) {
        if (error)
            return std::nullopt;
        return month;
    }
    std::optional<std::vector<std::string>> file = platform::ReadTextLines(path);
    if (!file)
        return std::nullopt;
    if (file->empty())
        return month;
    // The views point into the strings of *file, which must stay unchanged while the set is in
    // use; new lines therefore go into a copy.
    std::set<std::string_view, std::less<>> present;
    for (std::size_t i = 1; i < file->size(); ++i)
        present.insert(Stamp((*file)[i]));
    // Lines already in the file win over new ones with the same stamp. New stamps go at the end,
    // even when they fill an earlier gap.
    std::vector<std::string> merged = *file;
    for (std::size_t i = 1; i < month.size(); ++i)
        if (!present.contains(Stamp(month[i])))
            merged.push_back(month[i]);
    return merged;
}

// Needs the header and at least one data line. A first line starting "05.03.24" gives the folder
// profils/2024/03.
void Save_Month(const std::vector<std::string>& month, const std::string& name, const ProfileFiles& files) {
    const std::string& first = month[1];
    const fs::path folder =
        fs::path(files.program_dir) / "profils" / ("20" + first.substr(6, 2)) / first.substr(3, 2);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        return;
    const std::string path = (folder / name).string();
    if (const std::optional<std::vector<std::string>> merged = Merged(path, month))
        platform::WriteTextLines(path, *merged);
}

}  // namespace

std::string Profile_File_Name(const std::string& Name) {
    std::string name = Name;
    for (char& c : name)
        if (c == '/' || c == '\0')
            c = '_';
    return name;
}

std::vector<std::string> Profile_Lines(const ProfileRecords& records, const TSET4TM& meter, double now,
                                       const std::string& ProfileSeparator) {
    const platform::DateTime today = platform::DecodeDateTime(now);
    const bool january = today.month == 1;
    std::vector<std::string> lines{Header(ProfileSeparator)};
    Add_Month(lines, records, meter, january ? today.year - 1 : today.year, january ? 12 : today.month - 1,
              std::nullopt, ProfileSeparator);
    Add_Month(lines, records, meter, today.year, today.month, today, ProfileSeparator);
    return lines;
}

void Remove_Repeats(std::vector<std::string>& lines, ExchangeLog& log) {
    if (lines.size() <= 4)
        return;
    // Going from the end, erase() does not shift lines still to be compared; of equal neighbours
    // the earlier one stays.
    for (std::size_t i = lines.size() - 1; i >= 1; --i) {
        if (lines[i].substr(0, kRepeatLength) == lines[i - 1].substr(0, kRepeatLength)) {
            log.Write_Log_Line("Повтор в профиле мощности " + Hex_Str(platform::Utf8ToCp1251(lines[i - 1])));
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (lines.size() <= 4)
        return;
    // Keep the last line of every timestamp.
    std::set<std::string, std::less<>> later;
    std::vector<std::string> kept;
    for (std::size_t i = lines.size() - 1; i >= 1; --i) {
        // An owning copy, because the line may be moved away before the stamp's last use.
        const std::string stamp(Stamp(lines[i]));
        if (later.insert(stamp).second)
            kept.push_back(std::move(lines[i]));
        else
            log.Write_Log_Line("Повтор в профиле мощности (Summarnaja) " + stamp);
    }
    // The kept lines were gathered last to first, so they go back in reverse behind the header.
    lines.resize(1);
    lines.insert(lines.end(), kept.rbegin(), kept.rend());
}

void Save_Profil(int N, const ProfileRecords& records, const TSET4TM& meter, double now,
                 const ProfileFiles& files, ExchangeLog& log) {
    std::vector<std::string> lines = Profile_Lines(records, meter, now, files.ProfileSeparator);
    Remove_Repeats(lines, log);
    const std::string name = Profile_File_Name(meter.Name);
    const std::string number = std::to_string(N);
    // Takes at least two data lines; a single one still reaches its monthly file below.
    if (lines.size() > 2)
        platform::WriteTextLines((fs::path(files.program_dir) / (name + "prN_" + number + ".txt")).string(),
                                 lines);

    // Thirteen elements let the month number 1 to 12 be the index; element 0 stays empty.
    std::array<std::vector<std::string>, 13> months;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const int month = line.size() >= kStampLength ? std::atoi(line.substr(3, 2).c_str()) : 0;
        if (month < 1 || month > 12)
            continue;
        // The header goes in just before the first data line, so a non-empty list has the two
        // lines Save_Month() needs.
        if (months[month].empty())
            months[month].push_back(lines[0]);
        months[month].push_back(line);
    }
    for (const std::vector<std::string>& month : months)
        if (!month.empty())
            Save_Month(month, name + "_pr" + number + ".txt", files);
}

}  // namespace trelmo
