/*
 * Edits pugixml trees in place so that a worksheet prints as a PageSetup asks and its columns get
 * widths, and writes the matching print names into the workbook's tree. The schema fixes the order
 * of sibling elements, so the containers go through Child, which finds an element or inserts it at
 * its place in an order list. Margins, paper size, header, footer and column spans that a sheet
 * already has are kept, while orientation, fitting and print names replace earlier values. Nothing
 * is loaded or saved here; the caller stores the changed trees.
 */
#include "hourview/excel/page_setup.h"

#include <algorithm>
#include <vector>

#include "platform/numfmt/number_format.h"

namespace hourview::excel {
namespace {

// The children of <worksheet> in the order the schema wants them.
const std::vector<std::string> kSheetOrder = {"sheetPr",
                                              "dimension",
                                              "sheetViews",
                                              "sheetFormatPr",
                                              "cols",
                                              "sheetData",
                                              "sheetCalcPr",
                                              "sheetProtection",
                                              "protectedRanges",
                                              "scenarios",
                                              "autoFilter",
                                              "sortState",
                                              "dataConsolidate",
                                              "customSheetViews",
                                              "mergeCells",
                                              "phoneticPr",
                                              "conditionalFormatting",
                                              "dataValidations",
                                              "hyperlinks",
                                              "printOptions",
                                              "pageMargins",
                                              "pageSetup",
                                              "headerFooter",
                                              "rowBreaks",
                                              "colBreaks",
                                              "customProperties",
                                              "cellWatches",
                                              "ignoredErrors",
                                              "smartTags",
                                              "drawing",
                                              "legacyDrawing",
                                              "legacyDrawingHF",
                                              "picture",
                                              "oleObjects",
                                              "controls",
                                              "webPublishItems",
                                              "tableParts",
                                              "extLst"};

// The child of that name, made in its place when missing.
pugi::xml_node Child(pugi::xml_node parent, const XmlNames& n, const std::vector<std::string>& order,
                     const std::string& local) {
    if (pugi::xml_node found = parent.child(n(local)))
        return found;
    // The name has to be in `order`: if `at` were the end, no position could be greater and the
    // element would simply be appended.
    const auto at = std::find(order.begin(), order.end(), local);
    for (pugi::xml_node child : parent.children()) {
        if (child.type() != pugi::node_element)
            continue;
        // A name that `order` lacks gives end(), which is greater than any listed position, so
        // unlisted elements count as belonging last. For pageSetup in a sheet with pageMargins and
        // drawing, pageMargins is passed over, drawing lies beyond `at`, and the new element goes
        // in front of drawing.
        const auto position = std::find(order.begin(), order.end(), std::string(LocalName(child.name())));
        if (position > at)
            return parent.insert_child_before(n(local), child);
    }
    return parent.append_child(n(local));
}

void Set(pugi::xml_node node, const char* name, const std::string& value) {
    (node.attribute(name) ? node.attribute(name) : node.append_attribute(name)).set_value(value.c_str());
}

// Only element children with text count, so a headerFooter that is empty or holds just empty
// elements has nothing worth keeping.
bool HasText(pugi::xml_node node) {
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_element && *child.text().get() != '\0')
            return true;
    return false;
}

}  // namespace

// The header and footer have to stay the last step, because that step returns early when the sheet
// has its own.
void ApplyPageSetup(pugi::xml_document& sheet, const PageSetup& setup) {
    const pugi::xml_node root = sheet.document_element();
    const XmlNames n(root);
    // Excel heeds fitToWidth and fitToHeight on pageSetup only when this flag is set in sheetPr;
    // without it the sheet prints at its scale.
    if (setup.FitToPagesWide) {
        pugi::xml_node properties = Child(root, n, kSheetOrder, "sheetPr");
        Set(Child(properties, n, {"tabColor", "outlinePr", "pageSetUpPr"}, "pageSetUpPr"), "fitToPage", "1");
    }
    // Margins are written as a full set or not at all, since the schema requires all six
    // attributes on the element. The values are inches.
    if (!root.child(n("pageMargins"))) {
        pugi::xml_node margins = Child(root, n, kSheetOrder, "pageMargins");
        for (const auto& [name, inches] : {std::pair{"left", "0.5"},
                                           {"right", "0.5"},
                                           {"top", "0.75"},
                                           {"bottom", "0.75"},
                                           {"header", "0.3"},
                                           {"footer", "0.3"}})
            Set(margins, name, inches);
    }
    pugi::xml_node page = Child(root, n, kSheetOrder, "pageSetup");
    if (!page.attribute("paperSize"))
        Set(page, "paperSize", "9");  // A4
    if (setup.Orientation)
        Set(page, "orientation", *setup.Orientation == xlLandscape ? "landscape" : "portrait");
    if (setup.FitToPagesWide) {
        Set(page, "fitToWidth", std::to_string(*setup.FitToPagesWide));
        // Zero leaves the pages down open: with one page across, a long table runs over as many
        // pages as its rows need instead of being shrunk onto one.
        Set(page, "fitToHeight", "0");
    }
    // Text in one header or footer element is enough to skip both centre texts, so the sheet's own
    // set is not mixed with the report's.
    pugi::xml_node header_footer = root.child(n("headerFooter"));
    if (header_footer && HasText(header_footer))
        return;
    header_footer = Child(root, n, kSheetOrder, "headerFooter");
    const std::vector<std::string> order = {"oddHeader", "oddFooter"};
    // "&C" opens the centre section, so "&P" is stored as "&C&P". An empty text adds no element.
    if (!setup.CenterHeader.empty())
        Child(header_footer, n, order, "oddHeader").text().set(("&C" + setup.CenterHeader).c_str());
    if (!setup.CenterFooter.empty())
        Child(header_footer, n, order, "oddFooter").text().set(("&C" + setup.CenterFooter).c_str());
}

void ApplyColumnWidths(pugi::xml_document& sheet, const std::map<int, double>& widths) {
    // Without this return Child would add an empty cols element, which the schema does not allow.
    if (widths.empty())
        return;
    const pugi::xml_node root = sheet.document_element();
    const XmlNames n(root);
    pugi::xml_node cols = Child(root, n, kSheetOrder, "cols");
    for (const auto& [col, width] : widths) {
        pugi::xml_node before;
        bool covered = false;
        // Spans in cols have to ascend without overlapping. With spans 1-2 and 5-6, column 3 goes
        // in front of 5-6, column 6 is covered and skipped, and column 8 finds no later span and
        // is appended.
        for (pugi::xml_node existing : cols.children(n("col"))) {
            // A span covers its columns even when it has no width attribute, because a second col
            // for the same column would overlap it.
            if (col >= existing.attribute("min").as_int() && col <= existing.attribute("max").as_int())
                covered = true;
            if (!before && existing.attribute("min").as_int() > col)
                before = existing;
        }
        if (covered)
            continue;
        pugi::xml_node added =
            before ? cols.insert_child_before(n("col"), before) : cols.append_child(n("col"));
        Set(added, "min", std::to_string(col));
        Set(added, "max", std::to_string(col));
        Set(added, "width", platform::FormatGeneral(width));
        Set(added, "customWidth", "1");
    }
}

// With sheet Отчет, title columns $A:$A and title rows $14:$14, the titles become
// 'Отчет'!$A:$A,'Отчет'!$14:$14. With one part set there is no comma, and with none the text stays
// empty.
void SetPrintNames(pugi::xml_node workbook, const XmlNames& n, int index, const std::string& sheet_name,
                   const PageSetup& setup) {
    const std::string prefix = "'" + sheet_name + "'!";
    std::string titles;
    for (const std::string* part : {&setup.PrintTitleColumns, &setup.PrintTitleRows})
        if (!part->empty())
            titles += (titles.empty() ? "" : ",") + prefix + *part;
    const std::pair<const char*, std::string> names[] = {
        {"_xlnm.Print_Titles", titles},
        {"_xlnm.Print_Area", setup.PrintArea.empty() ? "" : prefix + setup.PrintArea}};
    // The list can stop at calcPr because Child treats unlisted elements as coming after the
    // listed ones.
    const std::vector<std::string> order = {
        "fileVersion", "fileSharing",    "workbookPr",         "workbookProtection", "bookViews",
        "sheets",      "functionGroups", "externalReferences", "definedNames",       "calcPr"};
    for (const auto& [name, value] : names) {
        // An unset part leaves an earlier name of this sheet as it was.
        if (value.empty())
            continue;
        pugi::xml_node defined = Child(workbook, n, order, "definedNames");
        // A name without localSheetId belongs to the whole workbook and reads as -1 here, so it is
        // not mistaken for the name of sheet 0.
        for (pugi::xml_node old : defined.children(n("definedName")))
            if (std::string(old.attribute("name").value()) == name &&
                old.attribute("localSheetId").as_int(-1) == index) {
                defined.remove_child(old);
                // The loop has to end here, since it would otherwise step on from the node just
                // removed.
                break;
            }
        pugi::xml_node entry = defined.append_child(n("definedName"));
        Set(entry, "name", name);
        Set(entry, "localSheetId", std::to_string(index));
        entry.text().set(value.c_str());
    }
}

}  // namespace hourview::excel
