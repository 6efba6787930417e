/*
 * Turns a CalcDocument into the bytes of an .ods file, a zip package of XML parts. WriteOds asks
 * one function for each part: Content writes the sheets with their cell and column styles, Styles
 * the page layouts with headers and footers, Settings the frozen panes, and Manifest lists the
 * parts. The parts are tied by names: the cell style "Default" and the first page style's name
 * appear in both content.xml and styles.xml and must match. Cell formats or page numberings the
 * writer does not know raise a ReportError, and no bytes are returned.
 */
#include "hourview/calc/ods_writer.h"

#include <pugixml.hpp>

#include <cstdio>
#include <map>
#include <tuple>

#include "hourview/calc/calc_formula.h"
#include "hourview/report/report_error.h"
#include "hourview/report/report_title.h"
#include "hourview/report/table_date.h"
#include "hourview/report/xml_text.h"
#include "hourview/report/zip_package.h"
#include "platform/datetime/ole_date.h"
#include "platform/numfmt/number_format.h"

namespace hourview::calc {
namespace {

// Written twice, as the mimetype entry and as the type of "/" in the manifest; the two must agree.
constexpr const char* kMimeType = "application/vnd.oasis.opendocument.spreadsheet";

// The first prefix does double duty: it also names the version attribute, so {"office", ...} gives
// office:version="1.2". Put the root's own prefix first. A prefix missing from the table makes
// `at` throw std::out_of_range.
pugi::xml_node Root(pugi::xml_document& doc, const char* name,
                    std::initializer_list<const char*> namespaces) {
    pugi::xml_node root = doc.append_child(name);
    static const std::map<std::string, const char*> kUris = {
        {"office", "urn:oasis:names:tc:opendocument:xmlns:office:1.0"},
        {"style", "urn:oasis:names:tc:opendocument:xmlns:style:1.0"},
        {"text", "urn:oasis:names:tc:opendocument:xmlns:text:1.0"},
        {"table", "urn:oasis:names:tc:opendocument:xmlns:table:1.0"},
        {"fo", "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"},
        {"of", "urn:oasis:names:tc:opendocument:xmlns:of:1.2"},
        {"config", "urn:oasis:names:tc:opendocument:xmlns:config:1.0"},
        {"meta", "urn:oasis:names:tc:opendocument:xmlns:meta:1.0"},
        {"manifest", "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0"},
        {"number", "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"},
        {"loext", "urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0"},
    };
    for (const char* prefix : namespaces)
        root.append_attribute(("xmlns:" + std::string(prefix)).c_str()).set_value(kUris.at(prefix));
    root.append_attribute(std::string(namespaces.begin()[0]).append(":version").c_str()).set_value("1.2");
    return root;
}

// Paragraph text: runs of blanks, blanks at either end, tabs and line breaks become the elements
// that keep them, since the format collapses plain white space.
void AppendText(pugi::xml_node paragraph, const std::string& text) {
    // Collects neighbouring plain characters into one text node; it is flushed before each element
    // so that text and elements keep their order.
    std::string run;
    auto flush = [&] {
        if (!run.empty())
            paragraph.append_child(pugi::node_pcdata).set_value(run.c_str());
        run.clear();
    };
    for (std::size_t i = 0; i < text.size();) {
        // Going byte by byte cannot split a UTF-8 character, since blank, tab and line break never
        // occur inside one.
        const char c = text[i];
        if (c == '\t' || c == '\n') {
            flush();
            paragraph.append_child(c == '\t' ? "text:tab" : "text:line-break");
            ++i;
            continue;
        }
        if (c != ' ') {
            run += c;
            ++i;
            continue;
        }
        std::size_t end = text.find_first_not_of(' ', i);
        end = end == std::string::npos ? text.size() : end;
        std::size_t blanks = end - i;
        // "a  b" has two blanks: the first joins the run as "a ", the second becomes one text:s.
        // At either end of the text, or after a tab or line break, a plain blank would be dropped,
        // so there the whole run goes into text:s.
        if (i > 0 && end < text.size() && text[i - 1] != '\t' && text[i - 1] != '\n') {
            run += ' ';  // one blank between words is kept as it is
            --blanks;
        }
        if (blanks > 0) {
            flush();
            pugi::xml_node s = paragraph.append_child("text:s");
            if (blanks > 1)
                s.append_attribute("text:c").set_value(static_cast<unsigned>(blanks));
        }
        i = end;
    }
    flush();
}

std::string LineText(const BorderLine& line) {
    // Holds exactly "#", six digits and the closing zero; the mask below keeps the colour to 24
    // bits so that it never needs more.
    char color[8];
    std::snprintf(color, sizeof color, "#%06X", static_cast<unsigned>(line.Color) & 0xFFFFFFu);
    return platform::FormatGeneral(line.OuterLineWidth / 100.0) + "mm solid " + color;
}

// Automatic cell styles, one per distinct look.
class CellStyles {
  public:
    // One object serves all sheets of a document, so the names ce1, ce2 and so on are unique in
    // content.xml. Its node handles point into that document, which must outlive it.
    explicit CellStyles(pugi::xml_node automatic) : automatic_(automatic) {}

    // Empty for a cell with the default look.
    std::string NameFor(const CalcCell& cell) {
        // The outer width alone decides whether a side has a line, here and where the borders are
        // written.
        const bool plain = cell.justify == CellHoriJustify::STANDARD && cell.left.OuterLineWidth == 0 &&
                           cell.right.OuterLineWidth == 0 && cell.top.OuterLineWidth == 0 &&
                           cell.bottom.OuterLineWidth == 0 && cell.number_format.empty();
        if (plain)
            return {};
        const auto key =
            std::make_tuple(cell.left, cell.right, cell.top, cell.bottom, cell.justify, cell.number_format);
        if (const auto found = names_.find(key); found != names_.end())
            return found->second;
        const std::string name = "ce" + std::to_string(names_.size() + 1);
        pugi::xml_node style = automatic_.append_child("style:style");
        style.append_attribute("style:name").set_value(name.c_str());
        style.append_attribute("style:family").set_value("table-cell");
        style.append_attribute("style:parent-style-name").set_value("Default");
        if (!cell.number_format.empty())
            style.append_attribute("style:data-style-name").set_value(DateStyle(cell.number_format));
        pugi::xml_node properties = style.append_child("style:table-cell-properties");
        const std::pair<const char*, const BorderLine*> sides[] = {{"fo:border-left", &cell.left},
                                                                   {"fo:border-right", &cell.right},
                                                                   {"fo:border-top", &cell.top},
                                                                   {"fo:border-bottom", &cell.bottom}};
        // A side without a line is written as "none". pugixml copies the text, so the temporary
        // string may end with the statement.
        for (const auto& [attribute, line] : sides)
            properties.append_attribute(attribute).set_value(
                line->OuterLineWidth == 0 ? "none" : LineText(*line).c_str());
        if (cell.justify != CellHoriJustify::STANDARD) {
            // "fix" makes the alignment given in the paragraph properties count, instead of one
            // chosen by the kind of value.
            properties.append_attribute("style:text-align-source").set_value("fix");
            // Indexed by the values of CellHoriJustify, so the order must follow that enum. Slot
            // 0, STANDARD, is not reached here but keeps the others in place.
            static const char* const kAlign[] = {"start", "start", "center", "end"};
            style.append_child("style:paragraph-properties")
                .append_attribute("fo:text-align")
                .set_value(kAlign[static_cast<int>(cell.justify)]);
        }
        names_[key] = name;
        return name;
    }

  private:
    // The one number format the reports use, dates as DD.MM.YYYY, as a data style of its own.
    const char* DateStyle(const std::string& format) {
        // The parts below spell out this one format, so another one is refused rather than shown
        // as a wrong date.
        if (format != kDateFormat)
            throw ReportError("Формат ячеек " + format + " не поддерживается");
        // Made on first use, as an unset node handle tests false, and put in front so that it
        // precedes the cell styles naming it.
        if (!date_style_) {
            date_style_ = automatic_.prepend_child("number:date-style");
            date_style_.append_attribute("style:name").set_value("N1");
            for (const char* part : {"day", ".", "month", ".", "year"}) {
                if (*part == '.') {
                    date_style_.append_child("number:text").text().set(".");
                    continue;
                }
                // "long" gives leading zeros and the full year: 5 March 2024 shows as 05.03.2024.
                date_style_.append_child(("number:" + std::string(part)).c_str())
                    .append_attribute("number:style")
                    .set_value("long");
            }
        }
        return "N1";
    }

    pugi::xml_node automatic_;
    pugi::xml_node date_style_;
    // From a complete look to its style name; a look already present is reused instead of written
    // again.
    std::map<std::tuple<BorderLine, BorderLine, BorderLine, BorderLine, CellHoriJustify, std::string>,
             std::string>
        names_;
};

// Adds one empty element that stands for `count` of them. A count of 1 needs no attribute. A row
// must contain a cell, so a repeated row gets an empty one.
void AppendRepeated(pugi::xml_node parent, const char* name, const char* count_attribute, int count) {
    pugi::xml_node node = parent.append_child(name);
    if (count > 1)
        node.append_attribute(count_attribute).set_value(count);
    if (std::string(name) == "table:table-row")
        node.append_child("table:table-cell");
}

// Writes an element even for an empty cell, as it may still carry borders. A cell with the default
// look gets no style name and falls back on its column's default.
void WriteCell(pugi::xml_node row, const CalcCell& cell, CellStyles& styles) {
    pugi::xml_node node = row.append_child("table:table-cell");
    const std::string style = styles.NameFor(cell);
    if (!style.empty())
        node.append_attribute("table:style-name").set_value(style.c_str());
    switch (cell.kind) {
        case CalcCell::Kind::Empty:
            break;
        case CalcCell::Kind::Value:
            // NameFor has already thrown for a number format other than the date one, so the value
            // here is a date serial.
            if (!cell.number_format.empty()) {
                const platform::DateTime date = platform::DecodeDateTime(cell.value);
                node.append_attribute("office:value-type").set_value("date");
                node.append_attribute("office:date-value").set_value(IsoDate(date).c_str());
                AppendText(node.append_child("text:p"), platform::FormatShortDate(cell.value));
                break;
            }
            node.append_attribute("office:value-type").set_value("float");
            node.append_attribute("office:value").set_value(NumberValueText(cell.value).c_str());
            AppendText(node.append_child("text:p"), platform::FormatGeneral(cell.value));
            break;
        case CalcCell::Kind::String:
            node.append_attribute("office:value-type").set_value("string");
            AppendText(node.append_child("text:p"), cell.text);
            break;
        case CalcCell::Kind::Formula:
            // Written without a result, so the program that opens the file has to calculate it.
            node.append_attribute("table:formula").set_value(OpenFormula(cell.text).c_str());
            break;
    }
}

// Both ends count. The pair {0, -1}, which a sheet starts with, contains nothing, so it means no
// titles.
bool Within(std::pair<int, int> range, int index) {
    return index >= range.first && index <= range.second;
}

// Columns with their widths; the title columns inside table:table-header-columns.
void WriteColumns(pugi::xml_node table, pugi::xml_node automatic, const CalcSheet& sheet, int columns) {
    // Stays null until the first title column and is then shared by the others, so adjoining title
    // columns land in one header group at their place among the columns.
    pugi::xml_node header;
    for (int col = 0; col < columns; ++col) {
        pugi::xml_node parent = table;
        if (Within(sheet.TitleColumns(), col)) {
            if (!header)
                header = table.append_child("table:table-header-columns");
            parent = header;
        }
        pugi::xml_node column = parent.append_child("table:table-column");
        if (const auto width = sheet.ColumnWidths().find(col); width != sheet.ColumnWidths().end()) {
            // Style names count from 1: column 0 with width 2500 gets co1 and 25 mm.
            const std::string name = "co" + std::to_string(col + 1);
            pugi::xml_node style = automatic.append_child("style:style");
            style.append_attribute("style:name").set_value(name.c_str());
            style.append_attribute("style:family").set_value("table-column");
            style.append_child("style:table-column-properties")
                .append_attribute("style:column-width")
                .set_value((platform::FormatGeneral(width->second / 100.0) + "mm").c_str());
            column.append_attribute("table:style-name").set_value(name.c_str());
        }
        column.append_attribute("table:default-cell-style-name").set_value("Default");
    }
}

// Walks the cells in the map's order, by row and then by column, which is the order the format
// needs. Positions with no cell are not stored, so gaps are written as repeated empty rows or
// cells; otherwise later cells would move up or left.
void WriteSheet(pugi::xml_node spreadsheet, pugi::xml_node automatic, const CalcSheet& sheet,
                CellStyles& styles) {
    pugi::xml_node table = spreadsheet.append_child("table:table");
    table.append_attribute("table:name").set_value(sheet.Name().c_str());
    table.append_attribute("table:style-name").set_value("ta1");
    // The widest used column decides, with at least one, so that an empty sheet still has a
    // column.
    int columns = 1;
    for (const auto& [position, cell] : sheet.Cells())
        columns = std::max(columns, position.second + 1);
    WriteColumns(table, automatic, sheet, columns);

    // The first row not yet written; next_col is the same for cells in the current row.
    int next_row = 0;
    pugi::xml_node row;
    pugi::xml_node header_rows;
    int next_col = 0;
    for (const auto& [position, cell] : sheet.Cells()) {
        const auto [r, c] = position;
        // While a row is open next_row is one past it, so a differing `r` starts a new row. After
        // row 0, a cell in row 3 finds next_row 1 and first adds 2 empty rows.
        if (!row || r != next_row - 1) {
            if (r > next_row)
                AppendRepeated(table, "table:table-row", "table:number-rows-repeated", r - next_row);
            pugi::xml_node parent = table;
            if (Within(sheet.TitleRows(), r)) {
                if (!header_rows)
                    header_rows = table.append_child("table:table-header-rows");
                parent = header_rows;
            }
            row = parent.append_child("table:table-row");
            next_row = r + 1;
            next_col = 0;
        }
        // With cells in columns 0 and 3, next_col is 1 at the second, so 2 empty cells go between.
        if (c > next_col)
            AppendRepeated(row, "table:table-cell", "table:number-columns-repeated", c - next_col);
        WriteCell(row, cell, styles);
        next_col = c + 1;
    }
    if (!row)
        AppendRepeated(table, "table:table-row", "table:number-rows-repeated", 1);
}

// The styles stand before the body in the file but become known while the cells are written;
// `automatic` is created first and filled during that walk.
std::string Content(const CalcDocument& document) {
    pugi::xml_document doc;
    pugi::xml_node root =
        Root(doc, "office:document-content", {"office", "style", "text", "table", "fo", "of", "number"});
    pugi::xml_node automatic = root.append_child("office:automatic-styles");
    pugi::xml_node table_style = automatic.append_child("style:style");
    table_style.append_attribute("style:name").set_value("ta1");
    table_style.append_attribute("style:family").set_value("table");
    // All sheets use this one table style and through it the first page style, so the document
    // must have at least one.
    table_style.append_attribute("style:master-page-name")
        .set_value(document.PageStyles().front().name.c_str());
    CellStyles styles(automatic);
    pugi::xml_node spreadsheet = root.append_child("office:body").append_child("office:spreadsheet");
    for (const CalcSheet& sheet : document.GetSheets())
        WriteSheet(spreadsheet, automatic, sheet, styles);
    return XmlText(doc);
}

void WriteRegion(pugi::xml_node header, const char* name, const HeaderText& text) {
    if (text.pieces.empty())
        return;
    pugi::xml_node paragraph = header.append_child(name).append_child("text:p");
    for (const TextPiece& piece : text.pieces) {
        if (piece.kind == TextPiece::Kind::Text) {
            AppendText(paragraph, piece.text);
            continue;
        }
        // The "1" format below expresses Arabic numbers only, so other numberings are refused.
        if (piece.NumberingType != kNumberingArabic)
            throw ReportError("Нумерация страниц этого вида не поддерживается");
        pugi::xml_node field = paragraph.append_child(
            piece.kind == TextPiece::Kind::PageNumber ? "text:page-number" : "text:page-count");
        field.append_attribute("style:num-format").set_value("1");
        // The office program replaces this text with the real number when it lays out the pages.
        field.text().set("1");
    }
}

// The header or footer of a page style: its three regions, or switched off.
void WriteHeaderFooter(pugi::xml_node master, const char* name, bool on, const HeaderFooterContent& content) {
    pugi::xml_node node = master.append_child(name);
    if (!on) {
        node.append_attribute("style:display").set_value("false");
        return;
    }
    WriteRegion(node, "style:region-left", content.LeftText);
    WriteRegion(node, "style:region-center", content.CenterText);
    WriteRegion(node, "style:region-right", content.RightText);
}

std::string Styles(const CalcDocument& document) {
    pugi::xml_document doc;
    pugi::xml_node root =
        Root(doc, "office:document-styles", {"office", "style", "text", "table", "fo", "loext"});
    pugi::xml_node cell_style = root.append_child("office:styles").append_child("style:style");
    // Parent of the styles that CellStyles makes and the default of the columns in content.xml, so
    // the name must stay the same there.
    cell_style.append_attribute("style:name").set_value("Default");
    cell_style.append_attribute("style:family").set_value("table-cell");
    pugi::xml_node automatic = root.append_child("office:automatic-styles");
    pugi::xml_node masters = root.append_child("office:master-styles");
    int index = 0;
    for (const PageStyle& page : document.PageStyles()) {
        // pm1, pm2 and so on link each master page to its own layout; the master carries the page
        // style's name, by which content.xml finds it.
        const std::string layout = "pm" + std::to_string(++index);
        pugi::xml_node page_layout = automatic.append_child("style:page-layout");
        page_layout.append_attribute("style:name").set_value(layout.c_str());
        pugi::xml_node properties = page_layout.append_child("style:page-layout-properties");
        // A4, either way round.
        properties.append_attribute("fo:page-width").set_value(page.IsLandscape ? "297mm" : "210mm");
        properties.append_attribute("fo:page-height").set_value(page.IsLandscape ? "210mm" : "297mm");
        properties.append_attribute("style:print-orientation")
            .set_value(page.IsLandscape ? "landscape" : "portrait");
        if (page.ScaleToPagesX > 0) {
            // ODF 1.3 names; LibreOffice of ODF 1.2 days reads the loext ones.
            for (const char* axis : {"style:scale-to-X", "loext:scale-to-X"})
                properties.append_attribute(axis).set_value(page.ScaleToPagesX);
            // 0 sets no limit downwards, so a long table runs over as many pages as it needs.
            for (const char* axis : {"style:scale-to-Y", "loext:scale-to-Y"})
                properties.append_attribute(axis).set_value(0);
        }
        for (const char* part : {"style:header-style", "style:footer-style"})
            page_layout.append_child(part)
                .append_child("style:header-footer-properties")
                .append_attribute("fo:min-height")
                .set_value("7.5mm");
        pugi::xml_node master = masters.append_child("style:master-page");
        master.append_attribute("style:name").set_value(page.name.c_str());
        master.append_attribute("style:page-layout-name").set_value(layout.c_str());
        WriteHeaderFooter(master, "style:header", page.HeaderIsOn, page.RightPageHeaderContent);
        WriteHeaderFooter(master, "style:footer", page.FooterIsOn, page.RightPageFooterContent);
    }
    return XmlText(doc);
}

void ConfigItem(pugi::xml_node parent, const char* name, const char* type, const std::string& value) {
    pugi::xml_node item = parent.append_child("config:config-item");
    item.append_attribute("config:name").set_value(name);
    item.append_attribute("config:type").set_value(type);
    item.text().set(value.c_str());
}

pugi::xml_node ConfigNode(pugi::xml_node parent, const char* element, const char* name) {
    pugi::xml_node node = parent.append_child(element);
    if (name != nullptr)
        node.append_attribute("config:name").set_value(name);
    return node;
}

// Nests as view settings, the indexed map Views, one view, the named map Tables and an entry for
// the active sheet.
std::string Settings(const CalcDocument& document) {
    pugi::xml_document doc;
    pugi::xml_node root = Root(doc, "office:document-settings", {"office", "config"});
    pugi::xml_node view_settings =
        ConfigNode(root.append_child("office:settings"), "config:config-item-set", "ooo:view-settings");
    pugi::xml_node view = ConfigNode(ConfigNode(view_settings, "config:config-item-map-indexed", "Views"),
                                     "config:config-item-map-entry", nullptr);
    ConfigItem(view, "ViewId", "string", "view1");
    pugi::xml_node tables = ConfigNode(view, "config:config-item-map-named", "Tables");
    // `at` throws std::out_of_range when the active sheet does not exist.
    const CalcSheet& active = document.GetSheets().at(document.ActiveSheet());
    // The frozen panes of the active sheet: a split at the frozen column and row, mode 2 (frozen).
    pugi::xml_node entry = ConfigNode(tables, "config:config-item-map-entry", active.Name().c_str());
    const int columns = document.FrozenColumns();
    const int rows = document.FrozenRows();
    // Freezing at (0, 2) gives no horizontal split, and a vertical one in mode 2 at position 2.
    ConfigItem(entry, "HorizontalSplitMode", "short", columns > 0 ? "2" : "0");
    ConfigItem(entry, "VerticalSplitMode", "short", rows > 0 ? "2" : "0");
    ConfigItem(entry, "HorizontalSplitPosition", "int", std::to_string(columns));
    ConfigItem(entry, "VerticalSplitPosition", "int", std::to_string(rows));
    ConfigItem(entry, "ActiveSplitRange", "short", rows > 0 ? "2" : columns > 0 ? "3" : "2");
    ConfigItem(entry, "PositionLeft", "int", "0");
    ConfigItem(entry, "PositionRight", "int", std::to_string(columns));
    ConfigItem(entry, "PositionTop", "int", "0");
    // The lower pane starts below the frozen rows, so they are not shown twice; PositionRight does
    // the same for columns.
    ConfigItem(entry, "PositionBottom", "int", std::to_string(rows));
    ConfigItem(view, "ActiveTable", "string", active.Name());
    return XmlText(doc);
}

std::string Manifest() {
    pugi::xml_document doc;
    pugi::xml_node root = Root(doc, "manifest:manifest", {"manifest"});
    // Names each part WriteOds puts into the package except mimetype and the manifest itself; a
    // new part needs a line here too.
    const std::pair<const char*, const char*> entries[] = {{"/", kMimeType},
                                                           {"content.xml", "text/xml"},
                                                           {"styles.xml", "text/xml"},
                                                           {"settings.xml", "text/xml"},
                                                           {"meta.xml", "text/xml"}};
    for (const auto& [path, type] : entries) {
        pugi::xml_node entry = root.append_child("manifest:file-entry");
        entry.append_attribute("manifest:full-path").set_value(path);
        if (std::string(path) == "/")
            entry.append_attribute("manifest:version").set_value("1.2");
        entry.append_attribute("manifest:media-type").set_value(type);
    }
    return XmlText(doc);
}

std::string Meta() {
    pugi::xml_document doc;
    pugi::xml_node root = Root(doc, "office:document-meta", {"office", "meta"});
    root.append_child("office:meta").append_child("meta:generator").text().set("hourview");
    return XmlText(doc);
}

}  // namespace

// Builds the whole file in memory, so an error thrown by a part leaves the caller with no
// half-written data.
std::string WriteOds(const CalcDocument& document) {
    // The mimetype call must stay ahead of the others. A zip entry's local header takes 30 bytes
    // and the name "mimetype" 8, hence the 38.
    ZipPackage package;
    package.Put("mimetype", kMimeType, true);  // first and uncompressed, so the kind shows at offset 38
    package.Put("content.xml", Content(document));
    package.Put("styles.xml", Styles(document));
    package.Put("settings.xml", Settings(document));
    package.Put("meta.xml", Meta());
    package.Put("META-INF/manifest.xml", Manifest());
    return package.Bytes();
}

}  // namespace hourview::calc
