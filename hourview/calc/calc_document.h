#pragma once
// A Calc spreadsheet document as the office API shows it: sheets of cells with numbers, texts and
// formulas, range properties (table borders, horizontal justification), page styles with their
// header content, and the view's frozen rows and columns. Written out by the ods writer.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace hourview::calc {

// com.sun.star.table.BorderLine; widths and distance in hundredths of a millimetre.
struct BorderLine {
    int32_t Color = 0;
    int16_t InnerLineWidth = 0;
    int16_t OuterLineWidth = 0;
    int16_t LineDistance = 0;
    friend auto operator<=>(const BorderLine&, const BorderLine&) = default;
};

// com.sun.star.table.TableBorder: only the lines marked valid are set.
struct TableBorder {
    BorderLine TopLine, BottomLine, LeftLine, RightLine, HorizontalLine, VerticalLine;
    int16_t Distance = 0;
    bool IsTopLineValid = false, IsBottomLineValid = false, IsLeftLineValid = false, IsRightLineValid = false;
    bool IsHorizontalLineValid = false, IsVerticalLineValid = false, IsDistanceValid = false;
};

// com.sun.star.table.CellHoriJustify.
enum class CellHoriJustify { STANDARD = 0, LEFT = 1, CENTER = 2, RIGHT = 3 };

// com.sun.star.style.NumberingType.ARABIC, the only numbering the header fields use.
inline constexpr int16_t kNumberingArabic = 4;

// com.sun.star.table.CellRangeAddress, 0-based and inclusive.
struct CellRangeAddress {
    int StartColumn = 0, StartRow = 0, EndColumn = 0, EndRow = 0;
};

struct CalcCell {
    enum class Kind { Empty, Value, String, Formula };
    Kind kind = Kind::Empty;
    double value = 0;
    std::string text;  // the string, or the formula as typed ("=SUM(C2:C722)")
    // Left, right, top and bottom lines; a line of width 0 is none.
    BorderLine left, right, top, bottom;
    CellHoriJustify justify = CellHoriJustify::STANDARD;
    // The NumberFormat property as its format code ("DD.MM.YYYY"); empty for the standard format.
    std::string number_format;

    void SetValue(double v);
    // An empty string empties the cell, as in Calc.
    void SetString(const std::string& s);
    void SetFormula(const std::string& f);
};

class CalcSheet {
  public:
    explicit CalcSheet(std::string name) : name_(std::move(name)) {}

    const std::string& Name() const { return name_; }
    CalcCell& GetCellByPosition(int column, int row) { return cells_[{row, column}]; }
    void SetTableBorder(const CellRangeAddress& range, const TableBorder& border);
    void SetHoriJustify(const CellRangeAddress& range, CellHoriJustify justify);

    // Keyed by (row, column).
    const std::map<std::pair<int, int>, CalcCell>& Cells() const { return cells_; }

    // A column's Width, in hundredths of a millimetre.
    void SetColumnWidth(int column, int width) { column_widths_[column] = width; }
    const std::map<int, int>& ColumnWidths() const { return column_widths_; }

    // XPrintAreas: the rows and columns printed again on every page; StartColumn > EndColumn (or
    // StartRow > EndRow) for none.
    void SetTitleRows(int first, int last) { title_rows_ = {first, last}; }
    void SetTitleColumns(int first, int last) { title_columns_ = {first, last}; }
    std::pair<int, int> TitleRows() const { return title_rows_; }
    std::pair<int, int> TitleColumns() const { return title_columns_; }

  private:
    std::string name_;
    std::map<std::pair<int, int>, CalcCell> cells_;
    std::map<int, int> column_widths_;
    std::pair<int, int> title_rows_{0, -1};
    std::pair<int, int> title_columns_{0, -1};
};

// A piece of header text: plain text or a page field.
struct TextPiece {
    enum class Kind { Text, PageNumber, PageCount };
    Kind kind = Kind::Text;
    std::string text;
    int16_t NumberingType = kNumberingArabic;
};

// The text of a header region, written through a cursor at its end.
struct HeaderText {
    std::vector<TextPiece> pieces;
    void SetString(const std::string& text) { pieces.push_back({TextPiece::Kind::Text, text}); }
    void InsertTextContent(TextPiece::Kind field, int16_t numbering) {
        pieces.push_back({field, "", numbering});
    }
};

struct HeaderFooterContent {
    HeaderText LeftText, CenterText, RightText;
};

struct PageStyle {
    explicit PageStyle(std::string style_name) : name(std::move(style_name)) {}
    std::string name;
    bool HeaderIsOn = false;
    HeaderFooterContent RightPageHeaderContent;
    bool FooterIsOn = false;
    HeaderFooterContent RightPageFooterContent;
    bool IsLandscape = false;
    // ScaleToPagesX: the print is shrunk to this many pages across; 0 leaves the scale alone.
    int16_t ScaleToPagesX = 0;
};

class CalcDocument {
  public:
    CalcDocument();  // one empty sheet and the page style "Default", as a new Calc document has

    std::vector<CalcSheet>& GetSheets() { return sheets_; }
    const std::vector<CalcSheet>& GetSheets() const { return sheets_; }
    std::vector<PageStyle>& PageStyles() { return page_styles_; }
    const std::vector<PageStyle>& PageStyles() const { return page_styles_; }

    // The current controller's view.
    void SetActiveSheet(int index) { active_sheet_ = index; }
    int ActiveSheet() const { return active_sheet_; }
    // Columns left of `column` and rows above `row` stay in view when scrolling.
    void FreezeAtPosition(int column, int row);
    int FrozenColumns() const { return frozen_columns_; }
    int FrozenRows() const { return frozen_rows_; }

  private:
    std::vector<CalcSheet> sheets_;
    std::vector<PageStyle> page_styles_;
    int active_sheet_ = 0;
    int frozen_columns_ = 0;
    int frozen_rows_ = 0;
};

}  // namespace hourview::calc
