#pragma once
// Texts that go into report XML: whole documents and numbers.

#include <pugixml.hpp>

#include <string>

namespace hourview {

// The document as UTF-8 text, without added indentation.
std::string XmlText(const pugi::xml_document& doc);

// The shortest text that reads back as the same double ("12.5", "1e+20"), as spreadsheet files
// store numbers. Throws ReportError for infinities and not-a-number, which no cell can hold.
std::string NumberValueText(double value);

}  // namespace hourview
