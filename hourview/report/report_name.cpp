/*
 * Builds a report's file name from the profile file's name, the date text in the table's first
 * data row and the form number. "Meter1_pr2.txt" with "01.04.24" and form 1 gives
 * "Meter1_2024-04_form1".
 */
#include "hourview/report/report_name.h"

#include <algorithm>
#include <filesystem>

namespace hourview {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::string MeterName(const std::string& profile_path) {
    std::string name = std::filesystem::path(profile_path).filename().string();
    // The extension goes first, since the "_pr" digits must then reach the end of the name.
    if (name.ends_with(".txt"))
        name.resize(name.size() - 4);
    const std::size_t suffix = name.rfind("_pr");
    // At least one digit is required; all_of accepts an empty range, so "Meter1_pr" would
    // otherwise lose its ending.
    if (suffix != std::string::npos && suffix + 3 < name.size() &&
        std::all_of(name.begin() + suffix + 3, name.end(), IsDigit))
        name.resize(suffix);
    return name.empty() ? "report" : name;
}

namespace {

// "dd.mm.yy" -> "20yy-mm".
std::string Month(const std::string& date) {
    // The length is tested first, which keeps the indexing after it within the text.
    if (date.size() != 8 || date[2] != '.' || date[5] != '.' ||
        !std::all_of(date.begin() + 3, date.begin() + 5, IsDigit) || !IsDigit(date[6]) || !IsDigit(date[7]))
        return {};
    return "20" + date.substr(6, 2) + "-" + date.substr(3, 2);
}

}  // namespace

std::string ReportBaseName(const std::string& profile_path, const HourTable& table, ReportForm form) {
    const std::string month = Month(table.Cell(0, 1));
    return MeterName(profile_path) + (month.empty() ? "" : "_" + month) + "_form" +
           std::to_string(static_cast<int>(form));
}

}  // namespace hourview
