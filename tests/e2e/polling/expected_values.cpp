/*
 * Parses a JSON dump of simulated meters into a map that tests can look up by meter and entry
 * number. Reader is a recursive-descent parser that moves one position through the text and builds
 * a tree of Json nodes. Parse_Expected then walks that tree with the null-returning accessors of
 * Json, so a missing or differently typed field is skipped or left empty. Text that fails to parse
 * gives an empty map, not an exception.
 */
#include "tests/e2e/polling/expected_values.h"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <variant>
#include <vector>

namespace e2e {
namespace {

// Just enough JSON for metersim's dump: objects, arrays, strings, numbers.
struct Json;
using Object = std::map<std::string, Json>;
using Array = std::vector<Json>;
// A node holds its children through shared_ptr because Json is still incomplete here and cannot
// contain itself by value. Copying a node therefore shares its array or object instead of
// duplicating it. The monostate alternative stands for true, false and null.
struct Json {
    std::variant<std::monostate, double, std::string, std::shared_ptr<Array>, std::shared_ptr<Object>> v;

    // Gives null both when this node is no object and when the name is absent, so callers need a
    // single check. The pointer refers into the tree and is valid only while the tree lives.
    const Json* Field(const std::string& name) const {
        const auto* object = std::get_if<std::shared_ptr<Object>>(&v);
        if (object == nullptr)
            return nullptr;
        const auto it = (*object)->find(name);
        return it == (*object)->end() ? nullptr : &it->second;
    }
    const std::string* Text() const { return std::get_if<std::string>(&v); }
    const double* Number() const { return std::get_if<double>(&v); }
    const Array* Items() const {
        const auto* array = std::get_if<std::shared_ptr<Array>>(&v);
        return array == nullptr ? nullptr : array->get();
    }
};

class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    // Chooses the reader by the first character after blanks without consuming it, since each
    // reader expects its own opening character. At the end of the text Peek gives '\0', which
    // matches no case and ends in the exception. Text after the value is not looked at.
    Json Value() {
        Skip_Blanks();
        const char c = Peek();
        if (c == '{')
            return Read_Object();
        if (c == '[')
            return Read_Array();
        if (c == '"')
            return {Read_String()};
        if (c == '-' || std::isdigit(static_cast<unsigned char>(c)))
            return {Read_Number()};
        for (const std::string_view word : {"true", "false", "null"})
            if (text_.substr(pos_, word.size()) == word) {
                pos_ += word.size();
                // The word is consumed but its meaning is dropped: the empty node answers null to
                // Text and Number, just like a field of another type.
                return {};
            }
        throw std::runtime_error("unexpected character");
    }

  private:
    char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    void Skip_Blanks() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
    }
    void Expect(char c) {
        Skip_Blanks();
        if (Peek() != c)
            throw std::runtime_error(std::string("expected ") + c);
        ++pos_;
    }
    // True when the list goes on, false at its closing bracket.
    bool More(char close) {
        // The closing bracket is consumed here, so the loops of Read_Object and Read_Array end
        // with the position already behind it. Any other character, the end of the text included,
        // counts as more and is left for the next read to accept or reject.
        Skip_Blanks();
        if (Peek() == close) {
            ++pos_;
            return false;
        }
        return true;
    }

    Json Read_Object() {
        auto object = std::make_shared<Object>();
        Expect('{');
        // A comma is required before each member but the first. After a trailing comma, as in
        // {"a":1,}, More sees the bracket and ends the loop only if no comma was read; here Expect
        // takes the comma and Read_String throws on the bracket.
        for (bool first = true; More('}'); first = false) {
            if (!first)
                Expect(',');
            Skip_Blanks();
            std::string name = Read_String();
            Expect(':');
            (*object)[name] = Value();
        }
        return {object};
    }

    Json Read_Array() {
        auto array = std::make_shared<Array>();
        Expect('[');
        for (bool first = true; More(']'); first = false) {
            if (!first)
                Expect(',');
            array->push_back(Value());
        }
        return {array};
    }

    double Read_Number() {
        // strtod needs a terminated string, which a string_view does not promise, hence the copy.
        // The limit of 64 characters keeps each number from copying the rest of the dump.
        const std::string rest(text_.substr(pos_, 64));
        char* end = nullptr;
        const double number = std::strtod(rest.c_str(), &end);
        pos_ += static_cast<std::size_t>(end - rest.c_str());
        return number;
    }

    // UTF-8 text; \uXXXX escapes below 0x800 are all the dump uses.
    std::string Read_String() {
        Expect('"');
        std::string out;
        for (char c = Next(); c != '"'; c = Next()) {
            if (c != '\\') {
                out += c;
                continue;
            }
            const char escaped = Next();
            if (escaped != 'u') {
                // An escaped quote, backslash or slash stands for itself.
                out += escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped == 't' ? '\t' : escaped;
                continue;
            }
            const unsigned code =
                static_cast<unsigned>(std::stoul(std::string(text_.substr(pos_, 4)), nullptr, 16));
            pos_ += 4;
            if (code < 0x80) {
                out += static_cast<char>(code);
            } else {
                // Two-byte UTF-8: the upper bits go into the lead byte, the lower six into the
                // second. Code 0xE9 becomes 0xC3 0xA9.
                out += static_cast<char>(0xC0 | code >> 6);
                out += static_cast<char>(0x80 | (code & 0x3F));
            }
        }
        return out;
    }
    char Next() {
        // This check is what ends the loop in Read_String when the closing quote is missing.
        if (pos_ >= text_.size())
            throw std::runtime_error("unterminated string");
        return text_[pos_++];
    }

    // A view, not a copy: the text must outlive the Reader.
    std::string_view text_;
    std::size_t pos_ = 0;
};

std::string Text_Of(const Json* json) {
    return json != nullptr && json->Text() != nullptr ? *json->Text() : std::string();
}

// Frames are dumped with each byte as the code point of the same number: back to bytes.
std::string Bytes_Of(const Json* json) {
    std::string bytes;
    const std::string text = Text_Of(json);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Undoes the two-byte form: 0xC3 0xA9 gives 3 << 6 | 0x29 = 0xE9. The index moves on
        // inside the expression, so the second byte is not taken again as a character of its own.
        if ((c & 0xE0) == 0xC0 && i + 1 < text.size())
            bytes += static_cast<char>((c & 0x1F) << 6 | (static_cast<unsigned char>(text[++i]) & 0x3F));
        else
            bytes += static_cast<char>(c);
    }
    return bytes;
}

}  // namespace

std::map<std::string, ExpectedMeter> Parse_Expected(std::string_view json) {
    std::map<std::string, ExpectedMeter> meters;
    Json root;
    try {
        root = Reader(json).Value();
    } catch (const std::exception&) {
        return meters;
    }
    // The pointers taken from here on lead into root, which must stay alive until the walk is
    // over.
    const Json* list = root.Field("meters");
    if (list == nullptr || list->Items() == nullptr)
        return meters;
    for (const Json& meter : *list->Items()) {
        // A meter listed without entries still gets its place in the map, with the link answer
        // alone. The reference stays good because std::map does not move its elements.
        ExpectedMeter& expected =
            meters[Text_Of(meter.Field("endpoint")) + ":" + Text_Of(meter.Field("address"))];
        expected.link = Bytes_Of(meter.Field("link"));
        const Json* entries = meter.Field("entries");
        if (entries == nullptr || entries->Items() == nullptr)
            continue;
        for (const Json& entry : *entries->Items()) {
            const Json* no = entry.Field("no");
            if (no == nullptr || no->Number() == nullptr)
                continue;
            ExpectedEntry& e = expected.entries[static_cast<int>(*no->Number())];
            e.request = Text_Of(entry.Field("request"));
            e.answer = Bytes_Of(entry.Field("answer"));
            // Set only when the field is a number, so an absent value stays distinct from a value
            // of 0.
            if (const Json* value = entry.Field("value"); value != nullptr && value->Number() != nullptr)
                e.value = *value->Number();
            if (const Json* date = entry.Field("date"); date != nullptr && date->Text() != nullptr)
                e.date = *date->Text();
            if (const Json* text = entry.Field("text"); text != nullptr && text->Text() != nullptr)
                e.text = *text->Text();
        }
    }
    return meters;
}

}  // namespace e2e
