/*
 * Builds the smallest set of parts that makes up an .xlsx workbook with one empty sheet, as
 * literal XML in a ZipPackage. A reader follows the relationships from the package to the
 * workbook, and from there to the sheet and the styles, so part names, targets and ids have to
 * agree across the strings.
 */
#include "hourview/excel/blank_workbook.h"

#include "hourview/excel/style_sheet.h"

namespace hourview::excel {

ZipPackage BlankWorkbook() {
    constexpr const char* kDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
    constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    // Serves both as the namespace behind the r: prefix and as the stem of the relationship types,
    // which add "/officeDocument", "/worksheet" or "/styles" to it.
    constexpr const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    constexpr const char* kPackageRel = "http://schemas.openxmlformats.org/package/2006/relationships";
    // A std::string, because the + chains below start from it; two plain literals cannot be added.
    const std::string xml = kDeclaration;
    // Ids count only within their own .rels part, so rId1 is the workbook in one and the sheet in
    // the other. The r:id in the workbook must match the latter. A new part also needs its content
    // type in the first entry, or it falls under the general xml default.
    ZipPackage package;
    package.Put(
        "[Content_Types].xml",
        xml +
            R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
            R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
            R"(<Default Extension="xml" ContentType="application/xml"/>)"
            R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
            R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
            R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
            R"(</Types>)");
    package.Put("_rels/.rels", xml + "<Relationships xmlns=\"" + kPackageRel + "\">" +
                                   R"(<Relationship Id="rId1" Type=")" + kRel +
                                   R"(/officeDocument" Target="xl/workbook.xml"/></Relationships>)");
    package.Put("xl/workbook.xml",
                xml + "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\">" +
                    R"(<sheets><sheet name="Лист1" sheetId="1" r:id="rId1"/></sheets></workbook>)");
    package.Put("xl/_rels/workbook.xml.rels", xml + "<Relationships xmlns=\"" + kPackageRel + "\">" +
                                                  R"(<Relationship Id="rId1" Type=")" + kRel +
                                                  R"(/worksheet" Target="worksheets/sheet1.xml"/>)" +
                                                  R"(<Relationship Id="rId2" Type=")" + kRel +
                                                  R"(/styles" Target="styles.xml"/></Relationships>)");
    package.Put("xl/worksheets/sheet1.xml", xml + "<worksheet xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel +
                                                "\">" + R"(<dimension ref="A1"/><sheetData/></worksheet>)");
    package.Put("xl/styles.xml", kBlankStyles);
    return package;
}

}  // namespace hourview::excel
