#pragma once
// A workbook of the Excel object model over an xlsx package: its sheets, and the package written
// back with every change.

#include <memory>
#include <string>
#include <vector>

#include "hourview/excel/worksheet.h"
#include "hourview/report/zip_package.h"

namespace hourview::excel {

class Workbook {
  public:
    // Throws ReportError when the package is no xlsx workbook or one with macros.
    explicit Workbook(ZipPackage package);
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    int WorksheetCount() const { return static_cast<int>(worksheets_.size()); }
    // 1-based, or by name. Throws ReportError when there is no such sheet.
    Worksheet& Worksheets(int index);
    Worksheet& Worksheets(const std::string& name);
    // Any sheet, chart sheets included, of that name (letter case aside, as Excel compares).
    bool HasSheet(const std::string& name) const;

    // The xlsx file: a template becomes a plain workbook, formulas lose their stored results and are
    // computed when the file is opened, references to renamed sheets follow the new names. Throws
    // ReportError.
    std::string SaveToBytes() const;

  private:
    struct SheetEntry {
        std::string rel_id;
        std::string name;                // as the package has it
        Worksheet* worksheet = nullptr;  // none for chart sheets
    };

    ZipPackage package_;
    std::string workbook_part_;
    std::vector<SheetEntry> sheets_;                      // every sheet, in the workbook's order
    std::vector<std::unique_ptr<Worksheet>> worksheets_;  // the worksheets among them
};

}  // namespace hourview::excel
