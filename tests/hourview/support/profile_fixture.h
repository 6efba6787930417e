#pragma once
// Profile files as the polling server writes them: Windows-1251, CR LF, a header line first.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/codepage/cp1251.h"

namespace hourview_test {

inline const std::string kProfileHeader = "Дата;Время;\"энергия (кВт·ч)\";\"P(кВт)\";\"-\";\"-\";";

// The file's bytes: the header, then the lines.
inline std::string ProfileBytes(const std::vector<std::string>& lines,
                                const std::string& header = kProfileHeader) {
    std::string text = platform::Utf8ToCp1251(header) + "\r\n";
    for (const std::string& line : lines)
        text += platform::Utf8ToCp1251(line) + "\r\n";
    return text;
}

// "dd.mm.yy hh:nn;energy;power;-;-;"
inline std::string ProfileLine(int day, const std::string& month, int hour, int minute,
                               const std::string& energy, const std::string& power) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d.%s %02d:%02d", day, month.c_str(), hour, minute);
    return std::string(stamp) + ";" + energy + ";" + power + ";-;-;";
}

// Both half hours of every hour of days 1..days; each half has the energy `energy(day, hour)`
// and the power 2 x that.
inline std::vector<std::string> MonthLines(int days, const std::string& month,
                                           const std::function<double(int, int)>& energy) {
    std::vector<std::string> lines;
    for (int day = 1; day <= days; ++day)
        for (int hour = 0; hour < 24; ++hour)
            for (int minute : {0, 30}) {
                char e[32], p[32];
                std::snprintf(e, sizeof e, "%g", energy(day, hour));
                std::snprintf(p, sizeof p, "%g", 2 * energy(day, hour));
                lines.push_back(ProfileLine(day, month, hour, minute, e, p));
            }
    return lines;
}

}  // namespace hourview_test
