#pragma once
// Sheets, ranges and borders of the Excel object model. Changes are collected per cell and written
// into the sheet's XML when the workbook is saved.

#include <map>
#include <string>

#include "hourview/excel/excel_types.h"

namespace hourview::excel {

class Workbook;
class Worksheet;

// The borders of every cell of a range: edges and inside lines alike.
class RangeBorders {
  public:
    RangeBorders(Worksheet& sheet, CellPos first, CellPos last) : sheet_(sheet), first_(first), last_(last) {}

    void SetLineStyle(XlLineStyle style);
    // A line without a style becomes continuous, as Excel draws it once it has a weight.
    void SetWeight(XlBorderWeight weight);

  private:
    Worksheet& sheet_;
    CellPos first_;
    CellPos last_;
};

class CellRange {
  public:
    // The corners may come in any order.
    CellRange(Worksheet& sheet, CellPos a, CellPos b);

    CellPos First() const { return first_; }
    CellPos Last() const { return last_; }
    int Rows() const { return last_.row - first_.row + 1; }
    int Columns() const { return last_.col - first_.col + 1; }

    void SetNumberFormat(const std::string& code);
    // Every cell gets the value. An empty text empties the cell, as in Excel.
    void SetValue(const CellVariant& value);
    // One value per cell, row by row; the array must have the range's shape. Throws ReportError.
    void SetValue(const VariantArray& values);
    // Every cell gets the formula ("=SUM(C5:C724)").
    void SetFormula(const std::string& formula);
    RangeBorders Borders() const { return RangeBorders(sheet_, first_, last_); }

  private:
    Worksheet& sheet_;
    CellPos first_;
    CellPos last_;
};

class Worksheet {
  public:
    Worksheet(Workbook& book, std::string name, std::string part)
        : book_(book), name_(name), original_name_(std::move(name)), part_(std::move(part)) {}
    Worksheet(const Worksheet&) = delete;
    Worksheet& operator=(const Worksheet&) = delete;

    const std::string& Name() const { return name_; }
    // Throws ReportError for names Excel refuses: empty, longer than 31 characters, with one of
    // : \ / ? * [ ], or already taken by another sheet.
    void SetName(const std::string& name);

    // 1-based, as Cells(row, column). Throws ReportError outside the sheet.
    CellRange Cells(int row, int col);
    // By cell names ("A4", "F724") or by two cells. Throws ReportError for a bad name.
    CellRange Range(const std::string& first, const std::string& last);
    CellRange Range(const CellRange& first, const CellRange& last);

    struct PageSetup& PageSetup() {
        return page_setup_;
    }
    const struct PageSetup& PageSetup() const { return page_setup_; }
    // Columns(col).ColumnWidth, in characters; 1-based.
    void SetColumnWidth(int col, double width) { column_widths_[col] = width; }
    const std::map<int, double>& ColumnWidths() const { return column_widths_; }

    CellEdit& Edit(CellPos pos) { return edits_[pos]; }
    const CellEdits& Edits() const { return edits_; }
    const std::string& OriginalName() const { return original_name_; }
    const std::string& Part() const { return part_; }

  private:
    Workbook& book_;
    std::string name_;
    std::string original_name_;
    std::string part_;
    CellEdits edits_;
    struct PageSetup page_setup_;
    std::map<int, double> column_widths_;
};

}  // namespace hourview::excel
