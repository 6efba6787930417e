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

// A formula as Range.Formula takes it, "=SUM(C5:C724)".
struct Formula {
    std::string text;
    friend auto operator<=>(const Formula&, const Formula&) = default;
};

// A cell value: empty, a number, a text or a formula.
using CellVariant = std::variant<std::monostate, double, std::string, Formula>;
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

enum XlPageOrientation { xlPortrait = 1, xlLandscape = 2 };

// The sheet's PageSetup: what a printed report looks like. Unset parts keep the sheet's own.
struct PageSetup {
    std::optional<XlPageOrientation> Orientation;
    // Pages across; the pages down follow from the rows (FitToPagesTall = False).
    std::optional<int> FitToPagesWide;
    std::string PrintTitleRows;     // "$14:$14"
    std::string PrintTitleColumns;  // "$A:$A"
    std::string PrintArea;          // "$A$9:$Z$46"
    // Header and footer texts with Excel's codes ("&P", "&N"); a sheet's own header and footer stay.
    std::string CenterHeader, CenterFooter;
    friend bool operator==(const PageSetup&, const PageSetup&) = default;
};

}  // namespace hourview::excel
