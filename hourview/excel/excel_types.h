#pragma once
// Values and border constants of the Excel object model.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "hourview/report/cell_name.h"

namespace hourview::excel {

// A cell value: empty, a number or a text.
using CellVariant = std::variant<std::monostate, double, std::string>;
// Rows of values, as a range takes them in one assignment.
using VariantArray = std::vector<std::vector<CellVariant>>;

enum XlLineStyle { xlContinuous = 1, xlLineStyleNone = -4142 };
enum XlBorderWeight { xlHairline = 1, xlThin = 2, xlMedium = -4138, xlThick = 4 };

struct BorderLine {
    XlLineStyle style = xlLineStyleNone;
    XlBorderWeight weight = xlThin;
    friend auto operator<=>(const BorderLine&, const BorderLine&) = default;
};

// Left, right, top and bottom line of a cell.
using CellBorders = std::array<BorderLine, 4>;

// What the workbook's user changed in one cell; applied to the sheet when the workbook is saved.
struct CellEdit {
    std::optional<CellVariant> value;
    std::optional<std::string> number_format;
    std::optional<CellBorders> borders;
};

using CellEdits = std::map<CellPos, CellEdit>;

}  // namespace hourview::excel
