/*
 * Reads XML parts out of a package and follows the links between them. FindRelationship ties the
 * helpers together: it derives the name of the relationships part, loads it, picks an entry by
 * type and resolves its target against the source part. Element names are compared or built with
 * the namespace prefix in mind, since a part may write "sheet" or "x:sheet".
 */
#include "hourview/excel/xml_part.h"

#include <vector>

#include "hourview/report/report_error.h"

namespace hourview::excel {

void LoadXml(pugi::xml_document& doc, const ZipPackage& package, const std::string& part) {
    const std::string* data = package.Find(part);
    if (data == nullptr)
        throw ReportError("В книге нет части " + part);
    // load_buffer parses a copy of its own, so the document stays valid when the package's data
    // changes later.
    const pugi::xml_parse_result result = doc.load_buffer(data->data(), data->size(), pugi::parse_full);
    if (!result)
        throw ReportError("Ошибка XML в " + part + ": " + result.description());
}

XmlNames::XmlNames(pugi::xml_node root) {
    const std::string_view name = root.name();
    const std::size_t colon = name.find(':');
    // The colon stays in the prefix, so a root "x:workbook" turns "sheet" into "x:sheet" by plain
    // joining.
    if (colon != std::string_view::npos)
        prefix_ = std::string(name.substr(0, colon + 1));
}

const char* XmlNames::operator()(const std::string& local) const {
    // Map nodes do not move when others are added, so pointers returned earlier stay valid.
    auto found = names_.find(local);
    if (found == names_.end())
        found = names_.emplace(local, prefix_ + local).first;
    return found->second.c_str();
}

std::string_view LocalName(std::string_view name) {
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string RelationshipsPart(const std::string& part) {
    const std::size_t slash = part.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : part.substr(0, slash + 1);
    return folder + "_rels/" + part.substr(slash == std::string::npos ? 0 : slash + 1) + ".rels";
}

// "../media/image1.png" from "xl/worksheets/sheet1.xml" is joined to
// "xl/worksheets/../media/image1.png" and folds to "xl/media/image1.png".
std::string ResolveTarget(const std::string& source, std::string_view target) {
    std::string joined;
    if (target.starts_with('/')) {
        joined = target.substr(1);
    } else {
        const std::size_t slash = source.rfind('/');
        joined = (slash == std::string::npos ? "" : source.substr(0, slash + 1)) + std::string(target);
    }
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= joined.size()) {
        std::size_t end = joined.find('/', start);
        if (end == std::string::npos)
            end = joined.size();
        const std::string segment = joined.substr(start, end - start);
        if (segment == "..") {
            // A ".." at the package root is dropped, so the path cannot climb above it.
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string path;
    for (const std::string& segment : segments)
        path += (path.empty() ? "" : "/") + segment;
    return path;
}

std::string FindRelationship(const ZipPackage& package, const std::string& source, std::string_view type) {
    const std::string rels = RelationshipsPart(source);
    // A part without relationships is normal and gives an empty result; a relationships part that
    // is not well-formed still throws.
    if (package.Find(rels) == nullptr)
        return {};
    pugi::xml_document doc;
    LoadXml(doc, package, rels);
    // The leading slash makes the whole last segment of the type match, not just its ending.
    const std::string suffix = "/" + std::string(type);
    for (pugi::xml_node rel : doc.document_element().children()) {
        const std::string_view rel_type = rel.attribute("Type").value();
        if (LocalName(rel.name()) == "Relationship" && rel_type.ends_with(suffix))
            return ResolveTarget(source, rel.attribute("Target").value());
    }
    return {};
}

}  // namespace hourview::excel
