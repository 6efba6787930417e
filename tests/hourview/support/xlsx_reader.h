/*
 * Unpacks a whole xlsx archive into memory when constructed and then answers queries from the
 * unpacked parts. The constructor also parses the style sheet and the shared strings, because
 * cells refer to both by index only. A lookup goes from a sheet name through the workbook's
 * relationships to a worksheet part and its cells, and from a cell's style index to its number
 * format and borders. An archive that does not open, malformed XML read through Xml and an unknown
 * sheet name are reported as GoogleTest failures.
 */
#pragma once
// Reads an xlsx file for tests, on libzip and pugixml directly and apart from the writer's code:
// sheets by name, cells with their values, formats and borders.

#include <gtest/gtest.h>
#include <zip.h>
#include <pugixml.hpp>

#include <array>
#include <map>
#include <string>
#include <vector>

namespace hourview_test {

class XlsxReader {
  public:
    struct Cell {
        std::string type;  // the "t" attribute: "" (number), "s", "inlineStr", "str", ...
        std::string text;  // the value as text: the string, or the number as written
        std::string formula;
        // Position in the style sheet's cellXfs list; a cell without an "s" attribute gets 0, the
        // first format.
        unsigned style = 0;
    };

    // If the archive does not open, the reader stays empty: Has is false for every part and Part
    // throws.
    explicit XlsxReader(const std::string& path) {
        int error = 0;
        zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
        if (archive == nullptr) {
            ADD_FAILURE() << "not a zip file: " << path;
            return;
        }
        for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
            zip_stat_t stat;
            zip_stat_index(archive, i, 0, &stat);
            zip_file_t* file = zip_fopen_index(archive, i, 0);
            std::string data(stat.size, '\0');
            zip_fread(file, data.data(), stat.size);
            zip_fclose(file);
            names_.push_back(stat.name);
            parts_[stat.name] = std::move(data);
        }
        // Closes the archive without writing anything back, so the file under test stays as it
        // was.
        zip_discard(archive);
        // Both parts are optional. Without styles the lookups below work on null nodes, for which
        // pugixml gives empty strings and 0.
        if (Has("xl/styles.xml"))
            styles_.load_string(Part("xl/styles.xml").c_str());
        if (Has("xl/sharedStrings.xml")) {
            pugi::xml_document doc = Xml("xl/sharedStrings.xml");
            for (pugi::xml_node si : doc.child("sst").children("si")) {
                std::string text;
                // A shared string may be split into formatted runs, each with a t element of its
                // own. Runs holding "AB" and "C" become "ABC".
                for (pugi::xpath_node t : si.select_nodes(".//t"))
                    text += t.node().text().get();
                // Empty strings are kept too, since cells refer to these by position and a gap
                // would shift all later ones.
                shared_.push_back(text);
            }
        }
    }

    bool Has(const std::string& part) const { return parts_.count(part) != 0; }
    // Throws std::out_of_range for a part the archive does not have; ask Has first where a part is
    // optional.
    const std::string& Part(const std::string& part) const { return parts_.at(part); }
    // Part names in the archive's order.
    const std::vector<std::string>& Names() const { return names_; }

    // Malformed XML fails the test but does not stop it: the caller gets whatever pugixml could
    // parse.
    pugi::xml_document Xml(const std::string& part) const {
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_string(Part(part).c_str())) << part;
        return doc;
    }

    std::vector<std::string> SheetNames() const {
        std::vector<std::string> names;
        const pugi::xml_document workbook = Xml("xl/workbook.xml");
        for (pugi::xml_node sheet : workbook.child("workbook").child("sheets").children("sheet"))
            names.push_back(sheet.attribute("name").value());
        return names;
    }

    // The workbook gives only a relationship id for a sheet name; the relationships file turns
    // that id into a part name.
    std::string SheetPart(const std::string& name) const {
        std::string id;
        const pugi::xml_document workbook = Xml("xl/workbook.xml");
        for (pugi::xml_node sheet : workbook.child("workbook").child("sheets").children("sheet"))
            if (name == sheet.attribute("name").value())
                id = sheet.attribute("r:id").value();
        const pugi::xml_document rels = Xml("xl/_rels/workbook.xml.rels");
        for (pugi::xml_node rel : rels.child("Relationships").children())
            if (id == rel.attribute("Id").value()) {
                const std::string target = rel.attribute("Target").value();
                // Relative targets start at the xl folder: "worksheets/sheet1.xml" becomes
                // "xl/worksheets/sheet1.xml". Absolute ones lose their leading slash, as part
                // names in the archive have none.
                return target.front() == '/' ? target.substr(1) : "xl/" + target;
            }
        ADD_FAILURE() << "no sheet " << name;
        return {};
    }

    // By cell name ("B4").
    std::map<std::string, Cell> Cells(const std::string& sheet) const {
        // Holds just the cells written in the sheet, so a missing key means no cell, which differs
        // from a cell with empty text.
        std::map<std::string, Cell> cells;
        const pugi::xml_document doc = Xml(SheetPart(sheet));
        for (pugi::xml_node row : doc.child("worksheet").child("sheetData").children("row"))
            for (pugi::xml_node c : row.children("c")) {
                Cell cell;
                cell.type = c.attribute("t").value();
                cell.style = c.attribute("s").as_uint();
                cell.formula = c.child("f").text().get();
                // Here the value is an index into the shared strings; one past the end throws.
                if (cell.type == "s")
                    cell.text = shared_.at(c.child("v").text().as_uint());
                else if (cell.type == "inlineStr")
                    cell.text = c.child("is").child("t").text().get();
                else
                    cell.text = c.child("v").text().get();
                cells[c.attribute("r").value()] = cell;
            }
        return cells;
    }

    unsigned NumberFormatId(unsigned style) const { return Xf(style).attribute("numFmtId").as_uint(); }
    // The code of a custom number format ("DD.MM.YYYY"); empty for built-in ones.
    std::string NumberFormatCode(unsigned style) const {
        const unsigned id = NumberFormatId(style);
        for (pugi::xml_node format : styles_.child("styleSheet").child("numFmts").children("numFmt"))
            if (format.attribute("numFmtId").as_uint() == id)
                return format.attribute("formatCode").value();
        return {};
    }

    // The left, right, top and bottom line styles of a cell format ("" for none).
    std::array<std::string, 4> Borders(unsigned style) const {
        // borderId counts border elements from 0, so id 2 is two steps after the first. Past the
        // last one the node is null and all four styles are empty.
        const unsigned id = Xf(style).attribute("borderId").as_uint();
        pugi::xml_node border = styles_.child("styleSheet").child("borders").child("border");
        for (unsigned i = 0; i < id; ++i)
            border = border.next_sibling("border");
        return {border.child("left").attribute("style").value(),
                border.child("right").attribute("style").value(),
                border.child("top").attribute("style").value(),
                border.child("bottom").attribute("style").value()};
    }

  private:
    pugi::xml_node Xf(unsigned style) const {
        pugi::xml_node xf = styles_.child("styleSheet").child("cellXfs").child("xf");
        for (unsigned i = 0; i < style; ++i)
            xf = xf.next_sibling("xf");
        return xf;
    }

    // Stays loaded as long as the reader, because the nodes Xf returns point into this document.
    pugi::xml_document styles_;

    std::map<std::string, std::string> parts_;
    // Kept beside the map, which sorts its keys and so loses the archive's order.
    std::vector<std::string> names_;
    std::vector<std::string> shared_;
};

}  // namespace hourview_test
