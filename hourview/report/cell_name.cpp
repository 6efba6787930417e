/*
 * Converts between column letters with row numbers and numeric positions. Letters count in base 26
 * without a zero digit, which is why both directions shift by one.
 */
#include "hourview/report/cell_name.h"

namespace hourview {

std::string ColumnName(int col0) {
    std::string name;
    // For index 27, n starts at 28 and gives 'B', then n becomes 1 and gives 'A': "AB".
    for (int n = col0 + 1; n > 0; n = (n - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
    return name;
}

std::string CellName(int row, int col) {
    return ColumnName(col - 1) + std::to_string(row);
}

std::optional<CellPos> ParseCellName(std::string_view name) {
    constexpr int kMaxColumn = 16384;  // XFD, the widest sheet
    constexpr int kMaxRow = 1048576;
    std::size_t i = 0;
    if (i < name.size() && name[i] == '$')
        ++i;
    CellPos pos{0, 0};
    for (; i < name.size(); ++i) {
        const char c = static_cast<char>(name[i] >= 'a' && name[i] <= 'z' ? name[i] - 'a' + 'A' : name[i]);
        if (c < 'A' || c > 'Z')
            break;
        pos.col = pos.col * 26 + (c - 'A' + 1);
        // Checking after each letter, as after each digit below, keeps long input from overflowing
        // the int.
        if (pos.col > kMaxColumn)
            return std::nullopt;
    }
    if (i < name.size() && name[i] == '$')
        ++i;
    const std::size_t digits = i;
    for (; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return std::nullopt;
        pos.row = pos.row * 10 + (name[i] - '0');
        if (pos.row > kMaxRow)
            return std::nullopt;
    }
    // Rejects "4" (no letters), "B" (no digits) and "B0" (rows start at 1).
    if (pos.col == 0 || i == digits || pos.row == 0)
        return std::nullopt;
    return pos;
}

}  // namespace hourview
