#pragma once
// Markup shared by the data and configuration tables.

#include <cstdint>
#include <string>

#include "trelmo/web/page_text.h"

namespace trelmo {

// Closes the part the head opened and opens the table's section and the table.
void Open_Table_Section(PageText& page);

// A row element: class "even" for odd numbers and "odd" for even ones, a blank before the bracket.
void Open_Row(PageText& page, int32_t number);

// The value of a meter's option: the Name as it stands, or quoted when a blank, quote, "=", "<", ">",
// "&" or "`" in it would end or leave the unquoted attribute.
std::string Option_Value(const std::string& Name);

}  // namespace trelmo
