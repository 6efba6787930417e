/*
 * Writes the opening tags of the table section and its rows, and prepares option values for use in
 * an attribute.
 */
#include "trelmo/web/table_markup.h"

namespace trelmo {

void Open_Table_Section(PageText& page) {
    page.Line("</div>");
    page.Line("</section>");
    page.Line("<section class=\"row-2\">");
    page.Line("<div class=\"container_12\">");
    page.Line("<table>");
}

void Open_Row(PageText& page, int32_t number) {
    page.Encoded(number % 2 != 0 ? "<tr class=\"even\" >" : "<tr class=\"odd\" >");
}

std::string Option_Value(const std::string& Name) {
    const std::string escaped = Escaped_Cp1251(Name);
    // An empty Name is quoted too, since an unquoted attribute value needs at least one character.
    if (!Name.empty() && Name.find_first_of(" \t\r\n\f\"'=<>&`") == std::string::npos)
        return escaped;
    return "\"" + escaped + "\"";
}

}  // namespace trelmo
