#pragma once
// The printed form of a worksheet: page setup, header and footer, and column widths in its XML;
// print titles and print areas as the workbook's defined names.

#include <pugixml.hpp>

#include <map>

#include "hourview/excel/excel_types.h"
#include "hourview/excel/xml_part.h"

namespace hourview::excel {

// Orientation and fitting go into the sheet; the header and footer only when the sheet has none of
// its own, so that a template's stay.
void ApplyPageSetup(pugi::xml_document& sheet, const PageSetup& setup);

// Widths of columns the sheet gives no width of its own.
void ApplyColumnWidths(pugi::xml_document& sheet, const std::map<int, double>& widths);

// "_xlnm.Print_Titles" and "_xlnm.Print_Area" of the sheet at `index` (0-based among all sheets)
// in the workbook part, replacing earlier ones.
void SetPrintNames(pugi::xml_node workbook, const XmlNames& n, int index, const std::string& sheet_name,
                   const PageSetup& setup);

}  // namespace hourview::excel
