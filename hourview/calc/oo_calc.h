#pragma once
// TOOCalc: the Calc wrapper of the viewer, over a document of our own that is written as .ods.
// Connecting means a program for .ods exists; the finished document is handed to the report output,
// which saves and opens it.

#include <memory>

#include "hourview/calc/calc_document.h"
#include "hourview/report/report_output.h"

namespace hourview::calc {

class TOOCalc {
  public:
    // Reconnects at every export: with the output that will take the document.
    bool Connect(ReportOutput& output);
    bool Connected() const { return output_ != nullptr; }

    // A new document ("private:factory/scalc") with its first sheet active.
    void NewDocument();

    void SetValue(int column, int row, double value) { Cell(column, row).SetValue(value); }
    void SetString(int column, int row, const std::string& text) { Cell(column, row).SetString(text); }
    void SetFormula(int column, int row, const std::string& formula) {
        Cell(column, row).SetFormula(formula);
    }
    // A date: its serial day number, shown in the given format.
    void SetDate(int column, int row, double serial, const std::string& format);
    void SetColumnWidth(int column, int width);

    // Black lines 0.2 mm wide around and between all cells of the range: six table-border settings,
    // each one marking only its own line as valid.
    void SetGridLines(int left, int top, int right, int bottom);
    void CenterRange(int left, int top, int right, int bottom) {
        SetHoriJustify(left, top, right, bottom, CellHoriJustify::CENTER);
    }
    void SetHoriJustify(int left, int top, int right, int bottom, CellHoriJustify justify);
    // The first page style's header names the report and its units in its middle; its footer reads
    // "Страница N из M".
    void SetPageHeaderFooter(const std::string& heading, const std::string& units);
    // The first page style prints landscape, shrunk to one page across.
    void SetLandscapeOnePageWide();
    // Rows first..last and columns first..last (0-based; last < first for none) print on every page.
    void SetPrintTitles(int first_row, int last_row, int first_column, int last_column);
    void FreezeAtPosition(int column, int row) { document_->FreezeAtPosition(column, row); }

    // The document stays open for the user: written and handed to the output. Throws ReportError.
    void Show();

  private:
    CalcCell& Cell(int column, int row);

    ReportOutput* output_ = nullptr;
    std::unique_ptr<CalcDocument> document_;
};

}  // namespace hourview::calc
