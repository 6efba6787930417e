#pragma once
// References to a renamed sheet in formulas, defined names and charts, as Excel updates them when a
// sheet is renamed.

#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace hourview::excel {

struct SheetRename {
    std::string old_name;
    std::string new_name;
};

// "Лист1!A1" and "'Лист 1'!A1" become "'Отчет'!A1"; texts in double quotes and references into
// other workbooks ("[1]Лист1!A1") stay.
std::string RenameSheetReferences(std::string_view formula, const std::vector<SheetRename>& renames);

// The same in every formula ("f", any prefix) and defined name below `root`; true when one changed.
bool RenameSheetReferences(pugi::xml_node root, const std::vector<SheetRename>& renames);

}  // namespace hourview::excel
