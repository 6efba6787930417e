#pragma once
// The collected cell changes written into a worksheet part.

#include <pugixml.hpp>

#include "hourview/excel/excel_types.h"
#include "hourview/excel/style_sheet.h"

namespace hourview::excel {

// Values, number formats and borders go into the sheet's cells; rows and cells the sheet lacks are
// made in their places (a new cell takes its row's or column's format, as in Excel); everything
// else of the sheet stays. The sheet's dimension is brought up to date.
void ApplyCellEdits(pugi::xml_document& sheet, const CellEdits& edits, StyleSheet& styles);

// Drops the stored results of the sheet's formulas, so that programs which do not recompute a file
// on opening compute them over the new values instead of showing the template's old results.
void ClearFormulaResults(pugi::xml_document& sheet);

}  // namespace hourview::excel
