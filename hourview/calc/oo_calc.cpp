/*
 * Fills an in-memory spreadsheet through small setters and turns it into bytes only at the end, in
 * Show. The setters work on the document that NewDocument made, so that call has to come before
 * them, and Show also needs a Connect that returned true. Cell and sheet calls go to the active
 * sheet, page calls to the document's first page style.
 */
#include "hourview/calc/oo_calc.h"

#include "hourview/calc/ods_writer.h"
#include "hourview/report/report_title.h"

namespace hourview::calc {

bool TOOCalc::Connect(ReportOutput& output) {
    // A returned value means that no viewer was found, so it clears output_, even one kept from an
    // earlier successful call. The message itself is dropped; callers learn only true or false.
    output_ = output.CheckViewer(ReportKind::Ods) ? nullptr : &output;
    return Connected();
}

void TOOCalc::NewDocument() {
    // An earlier document is freed here, and references that Cell gave into it end with it.
    document_ = std::make_unique<CalcDocument>();
    document_->SetActiveSheet(0);
}

CalcCell& TOOCalc::Cell(int column, int row) {
    return document_->GetSheets()[document_->ActiveSheet()].GetCellByPosition(column, row);
}

void TOOCalc::SetGridLines(int left, int top, int right, int bottom) {
    const BorderLine line{.Color = 0, .InnerLineWidth = 0, .OuterLineWidth = 20, .LineDistance = 10};
    const CellRangeAddress range{left, top, right, bottom};
    CalcSheet& sheet = document_->GetSheets()[document_->ActiveSheet()];
    using Setter = void (*)(TableBorder&, const BorderLine&);
    const Setter kLines[] = {
        [](TableBorder& b, const BorderLine& l) { b.LeftLine = l, b.IsLeftLineValid = true; },
        [](TableBorder& b, const BorderLine& l) { b.RightLine = l, b.IsRightLineValid = true; },
        [](TableBorder& b, const BorderLine& l) { b.TopLine = l, b.IsTopLineValid = true; },
        [](TableBorder& b, const BorderLine& l) { b.BottomLine = l, b.IsBottomLineValid = true; },
        [](TableBorder& b, const BorderLine& l) { b.HorizontalLine = l, b.IsHorizontalLineValid = true; },
        [](TableBorder& b, const BorderLine& l) { b.VerticalLine = l, b.IsVerticalLineValid = true; },
    };
    for (Setter set : kLines) {
        // A fresh border in each pass carries over no valid flag from the pass before.
        TableBorder border;
        set(border, line);
        sheet.SetTableBorder(range, border);
    }
}

void TOOCalc::SetHoriJustify(int left, int top, int right, int bottom, CellHoriJustify justify) {
    document_->GetSheets()[document_->ActiveSheet()].SetHoriJustify({left, top, right, bottom}, justify);
}

void TOOCalc::SetDate(int column, int row, double serial, const std::string& format) {
    CalcCell& cell = Cell(column, row);
    // The cell holds a plain number; the format only changes how it is shown.
    cell.SetValue(serial);
    cell.number_format = format;
}

void TOOCalc::SetColumnWidth(int column, int width) {
    document_->GetSheets()[document_->ActiveSheet()].SetColumnWidth(column, width);
}

void TOOCalc::SetPageHeaderFooter(const std::string& heading, const std::string& units) {
    PageStyle& style = document_->PageStyles().front();
    style.HeaderIsOn = true;
    // Assigning empty content first discards what an earlier call put there.
    style.RightPageHeaderContent = HeaderFooterContent();
    style.RightPageHeaderContent.CenterText.SetString(heading + "\n" + units);
    style.FooterIsOn = true;
    style.RightPageFooterContent = HeaderFooterContent();
    HeaderText& center = style.RightPageFooterContent.CenterText;
    center.SetString(kPageWord);
    center.InsertTextContent(TextPiece::Kind::PageNumber, kNumberingArabic);
    center.SetString(kOfWord);
    center.InsertTextContent(TextPiece::Kind::PageCount, kNumberingArabic);
}

void TOOCalc::SetLandscapeOnePageWide() {
    PageStyle& style = document_->PageStyles().front();
    style.IsLandscape = true;
    // Only the width is limited; the number of pages down is left as it was.
    style.ScaleToPagesX = 1;
}

void TOOCalc::SetPrintTitles(int first_row, int last_row, int first_column, int last_column) {
    CalcSheet& sheet = document_->GetSheets()[document_->ActiveSheet()];
    sheet.SetTitleRows(first_row, last_row);
    sheet.SetTitleColumns(first_column, last_column);
}

void TOOCalc::Show() {
    // The bytes are made before the output is called, so if WriteOds throws, nothing is handed
    // over.
    output_->Show(WriteOds(*document_), ReportKind::Ods);
}

}  // namespace hourview::calc
