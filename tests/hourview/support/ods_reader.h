/*
 * Loads a whole ods archive into memory, parses three of its XML parts and spreads the first table
 * out into a map keyed by cell name. The constructor does all the reading, in a fixed order:
 * archive entries, then the documents, then the cells, which are taken from the parsed content.
 * The other public methods look things up in what it stored. Problems are reported as GoogleTest
 * failures and not thrown, so a reader of a bad file still exists but has little or nothing to
 * show.
 */
#pragma once
// Reads an ods file for tests, on libzip and pugixml directly and apart from the writer's code:
// the cells of the first sheet, cell styles, page header and view settings.

#include <gtest/gtest.h>
#include <zip.h>
#include <pugixml.hpp>

#include <map>
#include <string>
#include <vector>

#include "hourview/report/cell_name.h"

namespace hourview_test {

// Cannot be copied, because its pugixml documents cannot. The nodes and references it returns
// point into it and must not outlive it.
class OdsReader {
  public:
    // Attributes as written in the file, empty where the file has none. ReadCells fills the fields
    // by position, so their order must match its initialiser.
    struct Cell {
        std::string type;   // office:value-type
        std::string value;  // office:value
        std::string text;   // the paragraph text, with text:s as blanks
        std::string formula;
        std::string style;
    };

    explicit OdsReader(const std::string& path) {
        int error = 0;
        zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
        if (archive == nullptr) {
            // Marks the test as failed without ending it; the reader stays empty and later lookups
            // find nothing.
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
            // Keeps the order and compression method of the entries, which the name-sorted map of
            // parts would lose.
            entries_.push_back({stat.name, stat.comp_method});
            parts_[stat.name] = std::move(data);
        }
        zip_discard(archive);
        // A part missing from the archive is looked up as an empty string, which has no root
        // element, so parsing fails and the test with it.
        EXPECT_TRUE(content_.load_string(parts_["content.xml"].c_str()));
        EXPECT_TRUE(styles_.load_string(parts_["styles.xml"].c_str()));
        EXPECT_TRUE(settings_.load_string(parts_["settings.xml"].c_str()));
        ReadCells();
    }

    struct Entry {
        std::string name;
        int compression;
    };
    const std::vector<Entry>& Entries() const { return entries_; }
    // Not const, since asking for an unknown name adds an empty part.
    const std::string& Part(const std::string& name) { return parts_[name]; }

    // By cell name ("C723").
    std::map<std::string, Cell>& Cells() { return cells_; }

    // The automatic cell style's table-cell properties.
    pugi::xml_node CellProperties(const std::string& style) const {
        // pugixml does not resolve namespaces, so prefixes are matched as plain text. With no
        // match the result is an empty node, whose attributes read as empty strings.
        const std::string path = "//style:style[@style:name='" + style + "']/style:table-cell-properties";
        return content_.select_node(path.c_str()).node();
    }
    std::string TextAlign(const std::string& style) const {
        const std::string path = "//style:style[@style:name='" + style + "']/style:paragraph-properties";
        return content_.select_node(path.c_str()).node().attribute("fo:text-align").value();
    }

    const pugi::xml_document& Styles() const { return styles_; }

    // A view setting of the first sheet, by config:name.
    std::string SheetSetting(const std::string& name) const {
        const std::string path =
            "//config:config-item-map-named[@config:name='Tables']/config:config-item-map-entry/"
            "config:config-item[@config:name='" +
            name + "']";
        // Entries of all sheets match this path; select_node takes the first in document order.
        return settings_.select_node(path.c_str()).node().text().get();
    }

  private:
    // Goes down into nested elements such as spans. A text:s stands for text:c blanks, or one if
    // the count is absent: "a", a text:s of 3, "b" gives "a   b".
    static std::string Text(pugi::xml_node paragraph) {
        std::string text;
        for (pugi::xml_node piece : paragraph.children()) {
            if (piece.type() == pugi::node_pcdata)
                text += piece.value();
            else if (std::string(piece.name()) == "text:s")
                text += std::string(piece.attribute("text:c").as_uint(1), ' ');
            else
                text += Text(piece);
        }
        return text;
    }

    // Rows of the table, those printed on every page (table:table-header-rows) among them.
    static std::vector<pugi::xml_node> Rows(pugi::xml_node table) {
        // Kept in document order, since ReadCells numbers rows by counting them; leaving out the
        // header rows would shift all rows below.
        std::vector<pugi::xml_node> rows;
        for (pugi::xml_node child : table.children()) {
            if (std::string(child.name()) == "table:table-row")
                rows.push_back(child);
            else if (std::string(child.name()) == "table:table-header-rows")
                for (pugi::xml_node r : child.children("table:table-row"))
                    rows.push_back(r);
        }
        return rows;
    }

    void ReadCells() {
        pugi::xml_node table = content_.select_node("//table:table").node();
        int row = 1;
        for (pugi::xml_node r : Rows(table)) {
            // A repeated row or cell is stored once in the file and expanded here. A row repeated
            // 3 times at row 5 fills rows 5 to 7, and the next one starts at 8.
            const int rows = r.attribute("table:number-rows-repeated").as_int(1);
            int col = 1;
            for (pugi::xml_node c : r.children("table:table-cell")) {
                const int cols = c.attribute("table:number-columns-repeated").as_int(1);
                for (int i = 0; i < cols; ++i) {
                    Cell cell{c.attribute("office:value-type").value(), c.attribute("office:value").value(),
                              Text(c.child("text:p")), c.attribute("table:formula").value(),
                              c.attribute("table:style-name").value()};
                    for (int j = 0; j < rows; ++j)
                        cells_[hourview::CellName(row + j, col + i)] = cell;
                }
                // Moves on by the whole repeat count, so that the next cell gets its true column.
                col += cols;
            }
            row += rows;
        }
    }

    std::vector<Entry> entries_;
    std::map<std::string, std::string> parts_;
    // Stay loaded as long as the reader, because the style and setting lookups query them on each
    // call.
    pugi::xml_document content_, styles_, settings_;
    std::map<std::string, Cell> cells_;
};

}  // namespace hourview_test
