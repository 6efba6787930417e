/*
 * Turns a list read that stopped early into a kept copy of its bytes and two messages, one in
 * English for the log and one in Russian for the operator. The result of Keep_Bad_Copy goes into
 * the text functions, which leave out the sentence about the copy when there is none. The two
 * reason functions go through the same cases, so a new LineFault needs a case in both. The texts
 * announce that saving is held back; nothing here enforces it.
 */
#include "trelmo/app/list_check.h"

#include <cstdio>
#include <filesystem>

#include "platform/datetime/ole_date.h"
#include "platform/textfile/file_error.h"
#include "platform/textfile/whole_file.h"

namespace trelmo {
namespace {

// Enough of a line to recognise it; random bytes can make a very long one.
constexpr std::size_t kShownLineLength = 40;

// Each control byte becomes exactly one '?', so the length tested and cut below stays that of the
// line.
std::string Shown_Line(std::string text) {
    // Control characters of a damaged file must not reach a terminal.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    if (text.size() <= kShownLineLength)
        return text;
    // The text is longer than 40 bytes here, so text[end] exists. If a two-byte letter fills bytes
    // 39 and 40, text[40] is a continuation byte, end drops to 39 and the letter is left out
    // whole.
    std::size_t end = kShownLineLength;
    // Not inside a UTF-8 sequence.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end) + "...";
}

// Fields are padded with zeros, month 3 becoming 03, so the stamps sort by time as plain text.
std::string Stamp(double now) {
    const platform::DateTime t = platform::DecodeDateTime(now);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

std::string File_Name(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

std::string English_Reason(const ListRead& read) {
    const LineStop& stop = read.stop;
    const std::string line = std::to_string(stop.line);
    // A read error is told first, since stop describes a place in bytes that were read.
    if (read.error != 0)
        return "it cannot be read: " + platform::FileErrorText(read.error);
    switch (stop.fault) {
        case LineFault::Ended:
            return stop.line == 0 ? "the file is empty"
                                  : "the file ends after line " + line + " while the list goes on";
        case LineFault::NotAValue:
            return "line " + line + " \"" + Shown_Line(stop.text) + "\" is not a number";
        case LineFault::OutOfRange:
            return "line " + line + " \"" + Shown_Line(stop.text) + "\" is out of range";
        case LineFault::None:
            break;
    }
    // Reached for LineFault::None, so the caller still gets a sentence when no fault was set.
    return "reading stopped at line " + line;
}

std::string Russian_Reason(const ListRead& read) {
    const LineStop& stop = read.stop;
    const std::string line = std::to_string(stop.line);
    if (read.error != 0)
        return "файл не читается: " + platform::FileErrorText(read.error);
    switch (stop.fault) {
        case LineFault::Ended:
            return stop.line == 0 ? "файл пуст" : "файл кончается на строке " + line + ", а список не закончен";
        case LineFault::NotAValue:
            return "в строке " + line + " «" + Shown_Line(stop.text) + "» должно быть число";
        case LineFault::OutOfRange:
            return "в строке " + line + " «" + Shown_Line(stop.text) + "» число вне допустимых пределов";
        case LineFault::None:
            break;
    }
    return "чтение остановлено на строке " + line;
}

}  // namespace

std::optional<std::string> Keep_Bad_Copy(const std::string& path, const ListRead& read, double now) {
    if (read.error != 0)
        return std::nullopt;
    const std::string base = path + ".bad-" + Stamp(now);
    // Tries up to 99 names: the bare stamp, then "-2" to "-99". Two cut reads within one second
    // thus get separate copies. Only a taken name leads to the next try; a failed write ends the
    // search.
    for (int n = 1; n < 100; ++n) {
        const std::string copy = n == 1 ? base : base + "-" + std::to_string(n);
        switch (platform::CreateFileOnce(copy, read.bytes, platform::kDataFileMode)) {
            case platform::CreateResult::Created:
                return copy;
            case platform::CreateResult::AlreadyExists:
                continue;
            case platform::CreateResult::Failed:
                return std::nullopt;
        }
    }
    return std::nullopt;
}

// The name in file is shown as passed in, while the copy's path is cut down to its last part.
std::string Cut_List_Log_Text(const std::string& file, const ListRead& read,
                              const std::optional<std::string>& copy) {
    std::string text = file + " was not read whole: " + English_Reason(read) + ". ";
    if (copy)
        text += "The file is kept as " + File_Name(*copy) + "; ";
    return text + "the program does not save over " + file +
           " until the list is saved on purpose from the window.";
}

std::string Cut_List_Operator_Text(const std::string& file, const ListRead& read,
                                   const std::optional<std::string>& copy) {
    std::string text = "Файл " + file + " прочитан не полностью: " + Russian_Reason(read) + ".\n";
    if (copy)
        text += "Копия файла сохранена как " + File_Name(*copy) + ".\n";
    return text + "Программа не будет записывать поверх " + file + ", пока список не сохранят вручную.";
}

}  // namespace trelmo
