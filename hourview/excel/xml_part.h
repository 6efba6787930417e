#pragma once
// XML parts of an OOXML package: loading, saving, names with the part's own prefix, and targets of
// relationships.

#include <pugixml.hpp>

#include <map>
#include <string>
#include <string_view>

#include "hourview/report/zip_package.h"

namespace hourview::excel {

// Throws ReportError when the part is missing or is no well-formed XML. Everything is kept,
// whitespace included, so untouched parts of a template read back as they were.
void LoadXml(pugi::xml_document& doc, const ZipPackage& package, const std::string& part);

// Element names in the prefix the part's root uses for its namespace ("" or "x:"). The names live
// as long as this object, so that pugixml's name-filtered ranges may keep them.
class XmlNames {
  public:
    explicit XmlNames(pugi::xml_node root);
    XmlNames(const XmlNames&) = delete;
    XmlNames& operator=(const XmlNames&) = delete;

    const char* operator()(const std::string& local) const;

  private:
    std::string prefix_;
    mutable std::map<std::string, std::string> names_;
};

std::string_view LocalName(std::string_view name);

// "xl/_rels/workbook.xml.rels" for "xl/workbook.xml".
std::string RelationshipsPart(const std::string& part);

// The part a relationship of `source` points to: "worksheets/sheet1.xml" from "xl/workbook.xml"
// is "xl/worksheets/sheet1.xml"; a target starting with "/" is taken from the package root.
std::string ResolveTarget(const std::string& source, std::string_view target);

// The target of the first relationship of `source` whose type ends with "/" + `type`; empty when none.
std::string FindRelationship(const ZipPackage& package, const std::string& source, std::string_view type);

}  // namespace hourview::excel
