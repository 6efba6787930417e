/*
 * Adds derived cell formats to a workbook's style tree without altering the existing ones. Derive
 * copies the base format to the end of the list, points the copy at a number format and a border
 * entry as requested, and returns its position, which is what a cell stores. NumberFormatId and
 * BorderId reuse or add those entries. New formats and borders go to the end of their lists, so
 * indexes already held by cells stay valid, and two maps answer repeated requests.
 */
#include "hourview/excel/style_sheet.h"

#include <algorithm>
#include <vector>

#include "hourview/report/report_error.h"

namespace hourview::excel {
namespace {

// Built-in number formats that need no entry of their own.
uint32_t BuiltInFormat(const std::string& code) {
    static const std::map<std::string, uint32_t> kBuiltIn = {
        {"General", 0}, {"0", 1}, {"0.00", 2}, {"@", 49}};
    const auto found = kBuiltIn.find(code);
    // UINT32_MAX means the code is not in the table; 0 cannot serve, being the id of General.
    return found == kBuiltIn.end() ? UINT32_MAX : found->second;
}

// Only the weight counts here; BorderId calls this just for continuous lines.
const char* BorderStyleName(const BorderLine& line) {
    switch (line.weight) {
        case xlHairline:
            return "hair";
        case xlMedium:
            return "medium";
        case xlThick:
            return "thick";
        case xlThin:
            break;
    }
    return "thin";
}

// Only elements count: the parts keep their whitespace.
uint32_t Count(pugi::xml_node list) {
    uint32_t count = 0;
    for (pugi::xml_node child : list.children())
        count += child.type() == pugi::node_element;
    return count;
}

// The children are the list; its "count" attribute must say how many.
pugi::xml_node Append(pugi::xml_node list, pugi::xml_node model) {
    const pugi::xml_node added = list.append_copy(model);
    list.attribute("count") ? list.attribute("count").set_value(Count(list))
                            : list.append_attribute("count").set_value(Count(list));
    return added;
}

void SetAttribute(pugi::xml_node node, const char* name, uint32_t value) {
    (node.attribute(name) ? node.attribute(name) : node.append_attribute(name)).set_value(value);
}

// An index past the end falls back to the first element, so a cell with a stray format number
// still gets a base to copy; an empty list gives a null node.
pugi::xml_node NthChild(pugi::xml_node list, uint32_t index) {
    pugi::xml_node first;
    uint32_t i = 0;
    for (pugi::xml_node child : list.children()) {
        if (child.type() != pugi::node_element)
            continue;
        if (i++ == index)
            return child;
        first = first ? first : child;
    }
    return first;
}

}  // namespace

// Entries refer to each other by position, all to entry 0, so the order matters. The one border
// has empty sides and gives BorderId something to copy.
const char* const kBlankStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="1"><font><sz val="11"/><color theme="1"/><name val="Calibri"/><family val="2"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill>)"
    R"(<fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>)"
    R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
    R"(</styleSheet>)";

// names_ is built from root_ and cell_xfs_ from both, so the members must stay declared in that
// order.
StyleSheet::StyleSheet(pugi::xml_document& doc)
    : root_(doc.document_element()), names_(root_), cell_xfs_(root_.child(names_("cellXfs"))) {
    if (Count(cell_xfs_) == 0)
        throw ReportError("В стилях книги нет форматов ячеек");
}

uint32_t StyleSheet::Derive(uint32_t base, const std::optional<std::string>& number_format,
                            const std::optional<CellBorders>& borders) {
    const auto key = std::make_tuple(base, number_format.value_or(""), borders);
    if (const auto found = derived_.find(key); found != derived_.end())
        return found->second;
    // The full copy carries over font, fill and alignment; only the parts asked for change below.
    const pugi::xml_node xf = Append(cell_xfs_, NthChild(cell_xfs_, base));
    if (number_format) {
        SetAttribute(xf, "numFmtId", NumberFormatId(*number_format));
        SetAttribute(xf, "applyNumberFormat", 1);
    }
    if (borders) {
        // The copied border id is the base, so lines not set here, such as a diagonal, survive.
        SetAttribute(xf, "borderId", BorderId(xf.attribute("borderId").as_uint(), *borders));
        SetAttribute(xf, "applyBorder", 1);
    }
    // Positions count from 0: a list of 5 formats grows to 6 and the new one is 5.
    return derived_[key] = Count(cell_xfs_) - 1;
}

uint32_t StyleSheet::NumberFormatId(const std::string& code) {
    if (const uint32_t built_in = BuiltInFormat(code); built_in != UINT32_MAX)
        return built_in;
    pugi::xml_node formats = root_.child(names_("numFmts"));
    if (!formats)
        formats = root_.prepend_child(names_("numFmts"));  // first in the style sheet
    uint32_t next = 164;                                   // custom formats start there
    for (pugi::xml_node format : formats.children(names_("numFmt"))) {
        if (code == format.attribute("formatCode").value())
            return format.attribute("numFmtId").as_uint();
        // One above the highest id in use: 164 and 170 give 171, while ids below 164 leave 164.
        next = std::max(next, format.attribute("numFmtId").as_uint() + 1);
    }
    pugi::xml_document model;
    pugi::xml_node format = model.append_child(names_("numFmt"));
    format.append_attribute("numFmtId").set_value(next);
    format.append_attribute("formatCode").set_value(code.c_str());
    Append(formats, format);
    return next;
}

uint32_t StyleSheet::BorderId(uint32_t base, const CellBorders& borders) {
    // The base is part of the key because the same four sides over different bases may keep
    // different diagonals.
    if (const auto found = borders_.find({base, borders}); found != borders_.end())
        return found->second;
    pugi::xml_node list = root_.child(names_("borders"));
    if (!list)
        throw ReportError("В стилях книги нет рамок");
    pugi::xml_node border = Append(list, NthChild(list, base));
    // start and end are other names for left and right, and leftovers would stand beside the new
    // sides.
    for (const char* side : {"left", "right", "top", "bottom", "start", "end"})
        while (pugi::xml_node old = border.child(names_(side)))
            border.remove_child(old);
    // Prepended in reverse, so they stand first and in the schema's order: left, right, top, bottom.
    const char* const kSides[] = {"left", "right", "top", "bottom"};
    for (int i = 3; i >= 0; --i) {
        pugi::xml_node side = border.prepend_child(names_(kSides[i]));
        // Any other style leaves the element empty, which means no line.
        if (borders[i].style == xlContinuous) {
            side.append_attribute("style").set_value(BorderStyleName(borders[i]));
            side.append_child(names_("color")).append_attribute("auto").set_value(1);
        }
    }
    return borders_[{base, borders}] = Count(list) - 1;
}

}  // namespace hourview::excel
