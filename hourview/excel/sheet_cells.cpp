/*
 * Merges a sorted map of cell edits into a worksheet's XML tree, and strips stored formula results
 * from it. ApplyCellEdits first gives existing rows and cells explicit positions, then indexes
 * them by number so that each edit finds its cell or the neighbour to insert a new one before. The
 * format of an edited cell starts from the one it already shows and goes through the shared
 * StyleSheet, whose document the caller has to save too. The dimension is computed last, when the
 * new cells are in place.
 */
#include "hourview/excel/sheet_cells.h"

#include <climits>
#include <map>
#include <vector>

#include "hourview/excel/xml_part.h"
#include "hourview/report/xml_text.h"

namespace hourview::excel {
namespace {

// One col element of the sheet: `min` and `max` are 1-based and both inclusive.
struct ColumnStyle {
    int min;
    int max;
    uint32_t style;
};

void SetAttribute(pugi::xml_node node, const char* name, const char* value) {
    (node.attribute(name) ? node.attribute(name) : node.append_attribute(name)).set_value(value);
}

// Inserts an element after the last of `after` that the parent has, or as its first child.
pugi::xml_node InsertInOrder(pugi::xml_node parent, const XmlNames& n, const char* local,
                             std::initializer_list<const char*> after) {
    // The last name found wins, so the caller has to list `after` in schema order.
    pugi::xml_node previous;
    for (const char* name : after)
        if (pugi::xml_node found = parent.child(n(name)))
            previous = found;
    return previous ? parent.insert_child_after(n(local), previous) : parent.prepend_child(n(local));
}

// Rows and cells may leave out their positions, which then follow from their order; every one gets
// its position written so that new ones can be placed among them.
void WritePositions(pugi::xml_node sheet_data, const XmlNames& n) {
    int row_number = 0;
    for (pugi::xml_node row : sheet_data.children(n("row"))) {
        const int r = row.attribute("r").as_int();
        // Numbers have to rise strictly. Rows with r absent, 5, absent become 1, 5, 6, and a row
        // that repeats 5 after 5 becomes 6 as well.
        row_number = r > row_number ? r : row_number + 1;
        if (r != row_number)
            SetAttribute(row, "r", std::to_string(row_number).c_str());
        int col_number = 0;
        for (pugi::xml_node cell : row.children(n("c"))) {
            const std::optional<CellPos> pos = ParseCellName(cell.attribute("r").value());
            // Columns follow the same rule within a row: B, no name, F become columns 2, 3, 6. A
            // name that does not parse counts as absent.
            col_number = pos && pos->col > col_number ? pos->col : col_number + 1;
            // The name is also rewritten when its row part disagrees with the row that holds the
            // cell.
            if (!pos || pos->row != row_number || pos->col != col_number)
                SetAttribute(cell, "r", CellName(row_number, col_number).c_str());
        }
    }
}

// A sheet without cols gives an empty list, and a col without a style attribute reads as format 0.
std::vector<ColumnStyle> ColumnStyles(pugi::xml_node root, const XmlNames& n) {
    std::vector<ColumnStyle> styles;
    for (pugi::xml_node col : root.child(n("cols")).children(n("col")))
        styles.push_back(
            {col.attribute("min").as_int(), col.attribute("max").as_int(), col.attribute("style").as_uint()});
    return styles;
}

// Finds the format a cell shows before the edit: its own, then its row's, then its column's, then
// the default 0.
uint32_t BaseStyle(pugi::xml_node cell, pugi::xml_node row, const std::vector<ColumnStyle>& columns,
                   int col) {
    if (cell.attribute("s"))
        return cell.attribute("s").as_uint();
    // A row's "s" applies to cells only together with customFormat, so it is ignored without that
    // flag.
    if (row.attribute("customFormat").as_bool() && row.attribute("s"))
        return row.attribute("s").as_uint();
    for (const ColumnStyle& column : columns)
        if (col >= column.min && col <= column.max)
            return column.style;
    return 0;
}

// An empty variant or an empty text leaves the cell without content, while its format attribute
// stays.
void WriteValue(pugi::xml_node cell, const CellVariant& value, const XmlNames& n) {
    while (cell.first_child())
        cell.remove_child(cell.first_child());
    // The old type has to go with the old content: a number left under type "s" would be read as
    // an index into the shared strings.
    cell.remove_attribute("t");
    if (const Formula* formula = std::get_if<Formula>(&value)) {
        const std::string& text = formula->text;
        // The file format stores formulas without the leading sign, so "=SUM(C5:C724)" is written
        // as "SUM(C5:C724)".
        cell.append_child(n("f")).text().set((text.starts_with('=') ? text.substr(1) : text).c_str());
    } else if (const double* number = std::get_if<double>(&value)) {
        cell.append_child(n("v")).text().set(NumberValueText(*number).c_str());
    } else if (const std::string* text = std::get_if<std::string>(&value);
               text != nullptr && !text->empty()) {
        // The text is stored in the cell itself, so the workbook's shared string table needs no
        // change.
        SetAttribute(cell, "t", "inlineStr");
        pugi::xml_node t = cell.append_child(n("is")).append_child(n("t"));
        // XML readers may trim outer spaces unless the element asks to preserve them.
        if (text->front() == ' ' || text->back() == ' ')
            t.append_attribute("xml:space").set_value("preserve");
        t.text().set(text->c_str());
    }
}

void UpdateDimension(pugi::xml_node root, pugi::xml_node sheet_data, const XmlNames& n) {
    // Start values that the first cell replaces; high.row still 0 after the loop means that the
    // sheet has no cells, and "A1" is used.
    CellPos low{INT_MAX, INT_MAX};
    CellPos high{0, 0};
    for (pugi::xml_node row : sheet_data.children(n("row")))
        for (pugi::xml_node cell : row.children(n("c")))
            if (const std::optional<CellPos> pos = ParseCellName(cell.attribute("r").value())) {
                // Rows and columns are bounded separately, so cells B7 and D3 give "B3:D7" though
                // neither corner holds a cell.
                low = {std::min(low.row, pos->row), std::min(low.col, pos->col)};
                high = {std::max(high.row, pos->row), std::max(high.col, pos->col)};
            }
    std::string ref = "A1";
    if (high.row > 0)
        ref = low == high ? CellName(low.row, low.col)
                          : CellName(low.row, low.col) + ":" + CellName(high.row, high.col);
    pugi::xml_node dimension = root.child(n("dimension"));
    if (!dimension)
        dimension = InsertInOrder(root, n, "dimension", {"sheetPr"});
    SetAttribute(dimension, "ref", ref.c_str());
}

}  // namespace

// An edit changes only what it has set: without a value the content stays, and without a number
// format or borders no new format is derived.
void ApplyCellEdits(pugi::xml_document& sheet, const CellEdits& edits, StyleSheet& styles) {
    const pugi::xml_node root = sheet.document_element();
    const XmlNames n(root);
    pugi::xml_node sheet_data = root.child(n("sheetData"));
    if (!sheet_data)
        sheet_data = InsertInOrder(root, n, "sheetData",
                                   {"sheetPr", "dimension", "sheetViews", "sheetFormatPr", "cols"});
    // This has to run before the indexes are built, because they are keyed by the positions it
    // writes.
    WritePositions(sheet_data, n);
    const std::vector<ColumnStyle> columns = ColumnStyles(root, n);
    // Handles of the sheet's rows by number; created rows are added too, so upper_bound keeps
    // finding the right neighbour.
    std::map<int, pugi::xml_node> rows;
    for (pugi::xml_node row : sheet_data.children(n("row")))
        rows[row.attribute("r").as_int()] = row;

    int row_number = 0;
    pugi::xml_node row;
    std::map<int, pugi::xml_node> cells;
    for (const auto& [pos, edit] : edits) {
        // The cell index belongs to one row and is rebuilt when the row changes. Starting from 0,
        // which is no sheet row, makes the first edit load its row.
        if (pos.row != row_number) {
            row_number = pos.row;
            auto found = rows.find(row_number);
            if (found == rows.end()) {
                const auto next = rows.upper_bound(row_number);
                pugi::xml_node created = next == rows.end()
                                             ? sheet_data.append_child(n("row"))
                                             : sheet_data.insert_child_before(n("row"), next->second);
                created.append_attribute("r").set_value(row_number);
                found = rows.emplace(row_number, created).first;
            }
            row = found->second;
            row.remove_attribute("spans");  // a hint only, and new cells may fall outside it
            cells.clear();
            for (pugi::xml_node cell : row.children(n("c")))
                cells[ParseCellName(cell.attribute("r").value())->col] = cell;
        }
        auto found = cells.find(pos.col);
        if (found == cells.end()) {
            const auto next = cells.upper_bound(pos.col);
            pugi::xml_node created = next == cells.end() ? row.append_child(n("c"))
                                                         : row.insert_child_before(n("c"), next->second);
            created.append_attribute("r").set_value(CellName(pos.row, pos.col).c_str());
            found = cells.emplace(pos.col, created).first;
        }
        pugi::xml_node cell = found->second;
        // A new cell has no "s" yet, so this yields the row's or column's format, which is then
        // written out because a cell element without "s" shows format 0.
        const uint32_t base = BaseStyle(cell, row, columns, pos.col);
        const uint32_t style =
            edit.number_format || edit.borders ? styles.Derive(base, edit.number_format, edit.borders) : base;
        // Format 0 is what an absent attribute means, so it is written only to replace one that
        // exists.
        if (style != 0 || cell.attribute("s"))
            SetAttribute(cell, "s", std::to_string(style).c_str());
        if (edit.value)
            WriteValue(cell, *edit.value, n);
    }
    UpdateDimension(root, sheet_data, n);
}

void ClearFormulaResults(pugi::xml_document& sheet) {
    const XmlNames n(sheet.document_element());
    for (pugi::xml_node row : sheet.document_element().child(n("sheetData")).children(n("row")))
        for (pugi::xml_node cell : row.children(n("c")))
            if (cell.child(n("f"))) {
                // The type goes with the result, since it describes the stored value, such as
                // "str" for a text.
                cell.remove_child(n("v"));
                cell.remove_attribute("t");
            }
}

}  // namespace hourview::excel
