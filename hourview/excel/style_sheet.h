#pragma once
// The cell formats of "styles.xml": new formats are derived from a cell's format with another
// number format or other borders, everything else of that format kept.

#include <pugixml.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "hourview/excel/excel_types.h"
#include "hourview/excel/xml_part.h"

namespace hourview::excel {

class StyleSheet {
  public:
    // Works on the document in place. Throws ReportError when it has no cell formats.
    explicit StyleSheet(pugi::xml_document& doc);

    // The format index for a cell of format `base` with the given changes; the same request gives
    // the same index.
    uint32_t Derive(uint32_t base, const std::optional<std::string>& number_format,
                    const std::optional<CellBorders>& borders);

  private:
    uint32_t NumberFormatId(const std::string& code);
    uint32_t BorderId(uint32_t base, const CellBorders& borders);

    pugi::xml_node root_;
    XmlNames names_;
    pugi::xml_node cell_xfs_;
    std::map<std::tuple<uint32_t, std::string, std::optional<CellBorders>>, uint32_t> derived_;
    std::map<std::pair<uint32_t, CellBorders>, uint32_t> borders_;
};

// Style sheet of a workbook that has none: one font, the two required fills, no borders.
extern const char* const kBlankStyles;

}  // namespace hourview::excel
