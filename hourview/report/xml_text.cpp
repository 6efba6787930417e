/*
 * Serializes XML documents and numbers into strings, collecting pugixml's output in memory through
 * a small writer.
 */
#include "hourview/report/xml_text.h"

#include <charconv>
#include <cmath>

#include "hourview/report/report_error.h"

namespace hourview {
namespace {

struct StringWriter : pugi::xml_writer {
    std::string text;
    // pugixml may deliver the document in several pieces, so each call appends.
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

}  // namespace

std::string XmlText(const pugi::xml_document& doc) {
    StringWriter writer;
    doc.save(writer, "", pugi::format_raw);
    return std::move(writer.text);
}

std::string NumberValueText(double value) {
    if (!std::isfinite(value))
        throw ReportError("Значение ячейки вне диапазона чисел");
    // The shortest form of a double takes at most 24 characters, so to_chars cannot run out of
    // room here.
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

}  // namespace hourview
