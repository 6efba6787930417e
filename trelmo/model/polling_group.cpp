/*
 * Reads and writes polling groups as a flat run of lines in which a count line announces how many
 * entries follow. Loading goes from the group count down to each group's name, times and meter
 * names, sizes the slots at each count before filling them, and stops at the first fault. Saving
 * emits the same order, so reader and writer must change together.
 */
#include "trelmo/model/polling_group.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/numfmt/number_parse.h"
#include "platform/textfile/text_file.h"
#include "trelmo/model/list_read.h"
#include "trelmo/model/record_lines.h"

namespace trelmo {
namespace {

std::size_t Slots(int32_t count) {
    return static_cast<std::size_t>(count) + 1;
}

// A count line: a decimal integer after optional blanks; whatever follows a blank after it is
// skipped, as the files were read line by line with a number first.
std::optional<int32_t> ReadCount(LineReader& in, int32_t limit) {
    std::string line;
    if (!in.Read(line))
        return std::nullopt;
    const std::string_view text(line);
    const std::size_t begin = text.find_first_not_of(" \t");
    // For "  12 abc" begin is 2 and the next blank is at 4, so "12" is parsed. With no blank after
    // the number the length is huge and substr stops at the line's end.
    const std::optional<int32_t> count =
        begin == std::string_view::npos
            ? std::nullopt
            : platform::ParseInteger(text.substr(begin, text.find_first_of(" \t", begin) - begin));
    if (!count) {
        in.Fail(LineFault::NotAValue);
        return std::nullopt;
    }
    // Checked before the callers size a vector from the count, so a damaged line cannot demand a
    // huge table.
    if (*count < 0 || *count > limit) {
        in.Fail(LineFault::OutOfRange);
        return std::nullopt;
    }
    return count;
}

// Text lines into slots 1.. of the list.
bool ReadLines(LineReader& in, std::vector<std::string>& list) {
    for (std::size_t j = 1; j < list.size(); ++j)
        if (!in.Read(list[j]))
            return false;
    return true;
}

bool ReadGroup(LineReader& in, TGroup_oprosa& group) {
    if (!in.Read(group.Name))
        return false;
    const std::optional<int32_t> times = ReadCount(in, kMaxGroupTimes);
    if (!times)
        return false;
    // With a count of 4 and the file ending after two times, Kol_Times stays 4 and slots 3 and 4
    // are empty strings.
    group.Resize_Times(*times);
    if (!ReadLines(in, group.Times))
        return false;
    const std::optional<int32_t> devices = ReadCount(in, kMaxGroupDevices);
    if (!devices)
        return false;
    group.Resize_DEVs(*devices);
    return ReadLines(in, group.DEVs);
}

// A count and that many text lines from slots 1.., the count kept within the list.
void WriteLines(LineWriter& out, int32_t count, const std::vector<std::string>& list) {
    // The list must hold at least slot 0. A count of 5 with 4 slots writes 3 lines, and the count
    // line says 3 too, so the file stays consistent.
    const int32_t written = std::clamp(count, 0, static_cast<int32_t>(list.size()) - 1);
    out.Write(written);
    for (int32_t j = 1; j <= written; ++j)
        out.Write(list[static_cast<std::size_t>(j)]);
}

}  // namespace

void TGroup_oprosa::Resize_Times(int32_t count) {
    Kol_Times = count;
    Times.resize(Slots(count));
}

void TGroup_oprosa::Resize_DEVs(int32_t count) {
    Kol_DEVs = count;
    DEVs.resize(Slots(count));
    // Only slots added by growth get 0; the ones already there keep their numbers.
    DEVs_Nums.resize(Slots(count), 0);
    Thread_Nums.resize(Slots(count), 0);
}

void PollingGroups::Reset(int32_t count) {
    Kol_Groups = count;
    Groups.assign(Slots(count), TGroup_oprosa{});
}

namespace {

bool ReadGroups(LineReader& in, PollingGroups& groups) {
    const std::optional<int32_t> count = ReadCount(in, kMaxGroups);
    if (!count)
        return false;
    // Until this point the old groups are untouched, so a bad count line leaves them in place.
    groups.Reset(*count);
    for (int32_t i = 1; i <= groups.Kol_Groups; ++i)
        if (!ReadGroup(in, groups.Groups[static_cast<std::size_t>(i)]))
            return false;
    return true;
}

}  // namespace

ListRead LoadGroup_From_File(PollingGroups& groups, const std::string& path) {
    ListRead read;
    if (std::optional<LineReader> in = Open_List(path, read))
        Finish_List(read, *in, ReadGroups(*in, groups));
    return read;
}

bool SaveGroup_To_File(const PollingGroups& groups, const std::string& path, int* error) {
    LineWriter out;
    const int32_t count = std::clamp(groups.Kol_Groups, 0, static_cast<int32_t>(groups.Groups.size()) - 1);
    out.Write(count);
    for (int32_t i = 1; i <= count; ++i) {
        const TGroup_oprosa& group = groups.Groups[static_cast<std::size_t>(i)];
        out.Write(group.Name);
        WriteLines(out, group.Kol_Times, group.Times);
        // DEVs_Nums and Thread_Nums are not written; a loaded group has them at 0.
        WriteLines(out, group.Kol_DEVs, group.DEVs);
    }
    const int failure = platform::ReplaceTextLines(path, out.lines());
    if (error != nullptr)
        *error = failure;
    return failure == 0;
}

}  // namespace trelmo
