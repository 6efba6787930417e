/*
 * Opens an xlsx or xltx package as a list of worksheets that collect changes, and writes a new
 * package with those changes applied. The constructor reads the workbook part and its
 * relationships; the sheet XML is not touched until SaveToBytes. Saving works on a copy of the
 * package, so the opened one stays as it was and a later save starts from it again. The sheets
 * share one style document and one list of renames, which have to span the whole pass over them.
 */
#include "hourview/excel/workbook.h"

#include <algorithm>
#include <map>

#include "hourview/excel/page_setup.h"
#include "hourview/excel/sheet_cells.h"
#include "hourview/excel/sheet_references.h"
#include "hourview/excel/style_sheet.h"
#include "hourview/excel/xml_part.h"
#include "hourview/report/report_error.h"
#include "hourview/report/xml_text.h"

namespace hourview::excel {
namespace {

constexpr const char* kContentTypes = "[Content_Types].xml";
constexpr const char* kWorkbookType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
// Templates are accepted on opening, and SaveToBytes relabels the main part as an ordinary
// workbook.
constexpr const char* kTemplateType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml";
constexpr const char* kStylesType = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
constexpr const char* kStylesRelType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";

// Sheet names compare without regard to case: Latin and Cyrillic letters are folded to lower case.
std::string Lower(const std::string& text) {
    std::string lower;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = text[i];
        // Zero at the end of the text matches no second byte, so a lone lead byte is copied
        // unchanged.
        const unsigned char next = i + 1 < text.size() ? text[i + 1] : 0;
        if (c >= 'A' && c <= 'Z') {
            // Folding works on UTF-8 bytes. The lower-case Cyrillic letters cross from lead byte
            // D0 to D1, which is why the capitals need two ranges: А (D0 90) becomes а (D0 B0),
            // while Р (D0 A0) becomes р (D1 80).
            lower += static_cast<char>(c - 'A' + 'a');
        } else if (c == 0xD0 && next >= 0x90 && next <= 0x9F) {  // А..П
            lower += {'\xD0', static_cast<char>(next + 0x20)};
            // Skips the second byte, which has been consumed together with the first.
            ++i;
        } else if (c == 0xD0 && next >= 0xA0 && next <= 0xAF) {  // Р..Я
            lower += {'\xD1', static_cast<char>(next - 0x20)};
            ++i;
        } else if (c == 0xD0 && next == 0x81) {  // Ё
            lower += "\xD1\x91";
            ++i;
        } else {
            // Other bytes pass unchanged, including letters that are already lower case.
            lower += static_cast<char>(c);
        }
    }
    return lower;
}

// The relationship id attribute of a <sheet>, whatever prefix the part gives its namespace.
std::string RelId(pugi::xml_node sheet) {
    for (pugi::xml_attribute attribute : sheet.attributes())
        if (std::string_view(attribute.name()).ends_with(":id"))
            return attribute.value();
    return {};
}

struct Relationship {
    std::string type;
    std::string target;  // resolved part name
};

// Maps relationship ids of the `source` part to their targets. Targets are resolved against
// `source`, so they can be used directly as part names in the package.
std::map<std::string, Relationship> Relationships(const ZipPackage& package, const std::string& source) {
    std::map<std::string, Relationship> rels;
    pugi::xml_document doc;
    LoadXml(doc, package, RelationshipsPart(source));
    for (pugi::xml_node rel : doc.document_element().children())
        if (LocalName(rel.name()) == "Relationship")
            rels[rel.attribute("Id").value()] = {rel.attribute("Type").value(),
                                                 ResolveTarget(source, rel.attribute("Target").value())};
    return rels;
}

// Part names in the content types begin with a slash, while the package's names do not. The result
// is an empty node when the part has no entry of its own.
pugi::xml_node ContentTypeOverride(pugi::xml_document& types, const std::string& part) {
    const std::string name = "/" + part;
    for (pugi::xml_node entry : types.document_element().children())
        if (LocalName(entry.name()) == "Override" && name == entry.attribute("PartName").value())
            return entry;
    return {};
}

// Takes a part out of the three places that know it: the package, the content types and the
// relationships of `source`. The relationships are stored at once, but `types` changes only in
// memory and the caller has to store it.
void RemovePart(ZipPackage& package, pugi::xml_document& types, const std::string& source,
                const std::string& part) {
    package.Remove(part);
    if (pugi::xml_node entry = ContentTypeOverride(types, part))
        types.document_element().remove_child(entry);
    pugi::xml_document rels;
    const std::string rels_part = RelationshipsPart(source);
    LoadXml(rels, package, rels_part);
    for (pugi::xml_node rel : rels.document_element().children())
        if (LocalName(rel.name()) == "Relationship" &&
            ResolveTarget(source, rel.attribute("Target").value()) == part) {
            rels.document_element().remove_child(rel);
            // Ends the loop because its current node has just been removed.
            break;
        }
    package.Put(rels_part, XmlText(rels));
}

// A workbook without a style sheet gets the blank one.
std::string AddStyles(ZipPackage& package, pugi::xml_document& types, const std::string& workbook) {
    // The part is named relative to the workbook part, so that the target "styles.xml" written
    // below resolves to the same name. As in RemovePart, the caller stores `types`.
    const std::string part = ResolveTarget(workbook, "styles.xml");
    package.Put(part, kBlankStyles);
    XmlNames n(types.document_element());
    pugi::xml_node entry = types.document_element().append_child(n("Override"));
    entry.append_attribute("PartName").set_value(("/" + part).c_str());
    entry.append_attribute("ContentType").set_value(kStylesType);
    pugi::xml_document rels;
    const std::string rels_part = RelationshipsPart(workbook);
    LoadXml(rels, package, rels_part);
    XmlNames rn(rels.document_element());
    pugi::xml_node rel = rels.document_element().append_child(rn("Relationship"));
    rel.append_attribute("Id").set_value("rIdHourviewStyles");
    rel.append_attribute("Type").set_value(kStylesRelType);
    rel.append_attribute("Target").set_value("styles.xml");
    package.Put(rels_part, XmlText(rels));
    return part;
}

// Makes Excel and Calc recompute the template's formulas over the new values on opening.
void RecalculateOnLoad(pugi::xml_node workbook, const XmlNames& n) {
    pugi::xml_node calc = workbook.child(n("calcPr"));
    if (!calc) {
        // calcPr has to follow these elements in the schema's order, so the last one present
        // becomes its neighbour. The sheets element exists in an opened workbook, because the
        // constructor refuses one without worksheets.
        pugi::xml_node previous;
        for (const char* name : {"sheets", "functionGroups", "externalReferences", "definedNames"})
            if (pugi::xml_node found = workbook.child(n(name)))
                previous = found;
        calc = workbook.insert_child_after(n("calcPr"), previous);
    }
    (calc.attribute("fullCalcOnLoad") ? calc.attribute("fullCalcOnLoad")
                                      : calc.append_attribute("fullCalcOnLoad"))
        .set_value(1);
}

}  // namespace

Workbook::Workbook(ZipPackage package) : package_(std::move(package)) {
    // An empty source stands for the package itself, whose relationships name the main part.
    workbook_part_ = FindRelationship(package_, "", "officeDocument");
    if (workbook_part_.empty())
        throw ReportError("Файл не является книгой Excel (xlsx)");
    pugi::xml_document types;
    LoadXml(types, package_, kContentTypes);
    // Without an entry the type reads as an empty text, so such a package is refused by the same
    // check as one of another kind.
    const pugi::xml_node entry = ContentTypeOverride(types, workbook_part_);
    const std::string type = entry.attribute("ContentType").value();
    if (type != kWorkbookType && type != kTemplateType)
        throw ReportError("Книги этого вида не поддерживаются (макросы?): " + type);

    pugi::xml_document doc;
    LoadXml(doc, package_, workbook_part_);
    const XmlNames n(doc.document_element());
    const std::map<std::string, Relationship> rels = Relationships(package_, workbook_part_);
    // Each sheet gets an entry in sheets_, but only worksheets get a Worksheet. With a chart sheet
    // first and a table second, the table is Worksheets(1) but has index 1, counted from 0, in
    // sheets_, and SaveToBytes needs that second count for the print names.
    for (pugi::xml_node sheet : doc.document_element().child(n("sheets")).children(n("sheet"))) {
        SheetEntry entry{RelId(sheet), sheet.attribute("name").value()};
        const auto rel = rels.find(entry.rel_id);
        // Comparing just the end of the type accepts it under any namespace prefix.
        if (rel != rels.end() && rel->second.type.ends_with("/worksheet")) {
            worksheets_.push_back(std::make_unique<Worksheet>(*this, entry.name, rel->second.target));
            // The pointer stays valid while worksheets_ grows, because the vector moves the
            // unique_ptr and not the Worksheet it owns.
            entry.worksheet = worksheets_.back().get();
        }
        sheets_.push_back(std::move(entry));
    }
    if (worksheets_.empty())
        throw ReportError("В книге нет листов");
}

// Counts from 1 over worksheets alone, as Excel's object model does.
Worksheet& Workbook::Worksheets(int index) {
    if (index < 1 || index > WorksheetCount())
        throw ReportError("В книге нет листа " + std::to_string(index));
    return *worksheets_[index - 1];
}

Worksheet& Workbook::Worksheets(const std::string& name) {
    for (const std::unique_ptr<Worksheet>& sheet : worksheets_)
        if (Lower(sheet->Name()) == Lower(name))
            return *sheet;
    throw ReportError("В книге нет листа " + name);
}

// Looks through all sheets, chart sheets included, since they share one set of names. A worksheet
// counts under its current name, so the name it had before a rename is free again.
bool Workbook::HasSheet(const std::string& name) const {
    return std::any_of(sheets_.begin(), sheets_.end(), [&](const SheetEntry& entry) {
        return Lower(entry.worksheet != nullptr ? entry.worksheet->Name() : entry.name) == Lower(name);
    });
}

std::string Workbook::SaveToBytes() const {
    ZipPackage out = package_;
    pugi::xml_document types;
    LoadXml(types, out, kContentTypes);
    // The constructor has made sure that this entry exists, since it refuses a workbook without
    // one.
    ContentTypeOverride(types, workbook_part_).attribute("ContentType").set_value(kWorkbookType);
    // Excel rebuilds the calculation chain; a stale one over changed cells makes it repair the file.
    if (const std::string chain = FindRelationship(out, workbook_part_, "calcChain"); !chain.empty())
        RemovePart(out, types, workbook_part_, chain);
    std::string styles_part = FindRelationship(out, workbook_part_, "styles");
    if (styles_part.empty())
        styles_part = AddStyles(out, types, workbook_part_);
    // Stored only now, because removing the chain and adding styles may both change the content
    // types.
    out.Put(kContentTypes, XmlText(types));

    pugi::xml_document styles_doc;
    LoadXml(styles_doc, out, styles_part);
    StyleSheet styles(styles_doc);
    // Collected before the sheets are processed, since a formula in one sheet may refer to another
    // that comes later.
    std::vector<SheetRename> renames;
    for (const std::unique_ptr<Worksheet>& sheet : worksheets_)
        if (sheet->Name() != sheet->OriginalName())
            renames.push_back({sheet->OriginalName(), sheet->Name()});

    // Edits go in before references are renamed, so formulas set by an edit under a sheet's old
    // name are updated too. Every worksheet is rewritten, even one without edits, because its
    // formulas may depend on cells changed elsewhere.
    for (const std::unique_ptr<Worksheet>& sheet : worksheets_) {
        pugi::xml_document doc;
        LoadXml(doc, out, sheet->Part());
        if (!sheet->Edits().empty())
            ApplyCellEdits(doc, sheet->Edits(), styles);
        ApplyColumnWidths(doc, sheet->ColumnWidths());
        // An untouched setup is skipped entirely, as ApplyPageSetup would add margins and a paper
        // size even for an empty one.
        if (sheet->PageSetup() != PageSetup())
            ApplyPageSetup(doc, sheet->PageSetup());
        RenameSheetReferences(doc, renames);
        ClearFormulaResults(doc);
        out.Put(sheet->Part(), XmlText(doc));
    }
    // Has to follow the loop, because the edits of each sheet may add formats to this document.
    out.Put(styles_part, XmlText(styles_doc));
    // Charts hold sheet names in their series references. The loop walks the parts of package_
    // while the results go into `out`, so storing a part does not disturb it.
    if (!renames.empty())
        for (const ZipPackage::Part& part : package_.Parts())
            if (part.name.find("/charts/") != std::string::npos && part.name.ends_with(".xml")) {
                pugi::xml_document chart;
                LoadXml(chart, out, part.name);
                if (RenameSheetReferences(chart, renames))
                    out.Put(part.name, XmlText(chart));
            }

    pugi::xml_document doc;
    LoadXml(doc, out, workbook_part_);
    const XmlNames n(doc.document_element());
    // Sheets are matched by relationship id, which a rename leaves alone.
    std::map<std::string, std::string> names;  // relationship id -> current name
    for (const SheetEntry& entry : sheets_)
        if (entry.worksheet != nullptr)
            names[entry.rel_id] = entry.worksheet->Name();
    for (pugi::xml_node sheet : doc.document_element().child(n("sheets")).children(n("sheet")))
        if (const auto name = names.find(RelId(sheet)); name != names.end())
            sheet.attribute("name").set_value(name->second.c_str());
    // Runs before the print names are written, as those already use current names. If one sheet
    // has taken the former name of another renamed sheet, a later pass would rename its print
    // names a second time.
    RenameSheetReferences(doc, renames);
    // The index counts chart sheets too, because localSheetId is a position among all sheets.
    for (std::size_t i = 0; i < sheets_.size(); ++i)
        if (const Worksheet* sheet = sheets_[i].worksheet)
            SetPrintNames(doc.document_element(), n, static_cast<int>(i), sheet->Name(), sheet->PageSetup());
    RecalculateOnLoad(doc.document_element(), n);
    out.Put(workbook_part_, XmlText(doc));
    return out.Bytes();
}

}  // namespace hourview::excel
