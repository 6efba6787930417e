/*
 * Builds a spreadsheet in memory through calls addressed by column and row, then writes it as .ods
 * and hands it to the report output. Connect has to succeed and NewDocument has to run before
 * Show, since it uses the output and the document without checking either. Cell edits go to
 * whichever sheet of the document is active.
 */
#include "hourview/calc/oo_calc.h"

#include "hourview/calc/ods_writer.h"

namespace hourview::calc {

bool TOOCalc::Connect(ReportOutput& output) {
    // CheckViewer returns an error text when no program is found, so a value here means failure. A
    // failed reconnect also clears the output of an earlier one. The output is not owned and must
    // live until Show.
    output_ = output.CheckViewer(ReportKind::Ods) ? nullptr : &output;
    return Connected();
}

void TOOCalc::NewDocument() {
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
    // Every pass starts from a fresh border, so the valid flag of one line is not carried into the
    // next setting.
    for (Setter set : kLines) {
        TableBorder border;
        set(border, line);
        sheet.SetTableBorder(range, border);
    }
}

void TOOCalc::CenterRange(int left, int top, int right, int bottom) {
    document_->GetSheets()[document_->ActiveSheet()].SetHoriJustify({left, top, right, bottom},
                                                                    CellHoriJustify::CENTER);
}

void TOOCalc::SetPageNumberHeader() {
    PageStyle& style = document_->PageStyles().front();
    style.HeaderIsOn = true;
    HeaderText& center = style.RightPageHeaderContent.CenterText;
    // Cleared first, so that a repeated call does not add a second "Page N of M. " to the first.
    center = HeaderText();
    center.SetString("Page ");
    center.InsertTextContent(TextPiece::Kind::PageNumber, kNumberingArabic);
    center.SetString(" of ");
    center.InsertTextContent(TextPiece::Kind::PageCount, kNumberingArabic);
    center.SetString(". ");
}

void TOOCalc::Show() {
    output_->Show(WriteOds(*document_), ReportKind::Ods);
}

}  // namespace hourview::calc
