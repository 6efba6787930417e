#pragma once
// The frame of every generated page: the head with the title, style sheets, header and menu, up to
// the opened content section; and the foot that closes it with the footer menu and author lines.

#include <string_view>

#include "trelmo/web/page_text.h"

namespace trelmo {

// `path` is the document path of the page; it decides the title and the current menu entry.
void Page_Head(PageText& page, std::string_view path);
void Page_Foot(PageText& page);

}  // namespace trelmo
