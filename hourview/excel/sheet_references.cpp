/*
 * Rewrites sheet names in formula text after a rename. The text is scanned once from left to right
 * and split into quoted runs, runs of name characters and single other characters; a run is
 * replaced only when it equals an old name and a "!" follows. The tree version applies this to the
 * text of formula and defined-name elements and writes back only those that changed.
 */
#include "hourview/excel/sheet_references.h"

#include "hourview/excel/xml_part.h"

namespace hourview::excel {
namespace {

bool IsNameChar(char c) {
    // Bytes from 0x80 up belong to UTF-8 sequences, so a Cyrillic name stays one run.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || static_cast<unsigned char>(c) >= 0x80;
}

// A quote inside the name is doubled: It's becomes 'It''s'.
std::string Quoted(std::string_view name) {
    std::string quoted = "'";
    for (char c : name)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

const SheetRename* Find(const std::vector<SheetRename>& renames, std::string_view name) {
    for (const SheetRename& rename : renames)
        if (rename.old_name == name)
            return &rename;
    return nullptr;
}

// Copies a "..." or '...' run (doubled quotes inside) starting at `at`; returns the index past it
// and the unquoted content.
std::size_t QuotedRun(std::string_view text, std::size_t at, std::string& content) {
    const char quote = text[at];
    std::size_t i = at + 1;
    while (i < text.size()) {
        if (text[i] == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote) {
                content += quote;
                i += 2;
                continue;
            }
            return i + 1;
        }
        content += text[i++];
    }
    // An unclosed quote takes the rest of the text, which the caller then copies as it stands.
    return i;
}

}  // namespace

std::string RenameSheetReferences(std::string_view formula, const std::vector<SheetRename>& renames) {
    std::string out;
    std::size_t i = 0;
    while (i < formula.size()) {
        const char c = formula[i];
        const bool after_book = i > 0 && formula[i - 1] == ']';
        std::string name;
        std::size_t end;
        if (c == '"' || c == '\'') {
            end = QuotedRun(formula, i, name);
        } else if (IsNameChar(c)) {
            end = i;
            while (end < formula.size() && IsNameChar(formula[end]))
                ++end;
            // The whole run is compared, so renaming Лист1 leaves Лист10!A1 alone.
            name = formula.substr(i, end - i);
        } else {
            out += c;
            ++i;
            continue;
        }
        // Output is not scanned again, so swapped names work: with A to B and B to A, A!A1+B!A1
        // becomes 'B'!A1+'A'!A1.
        const SheetRename* rename = c == '"' || after_book ? nullptr : Find(renames, name);
        if (rename != nullptr && end < formula.size() && formula[end] == '!')
            out += Quoted(rename->new_name);
        else
            out += formula.substr(i, end - i);
        i = end;
    }
    return out;
}

bool RenameSheetReferences(pugi::xml_node root, const std::vector<SheetRename>& renames) {
    struct Walker : pugi::xml_tree_walker {
        const std::vector<SheetRename>& renames;
        bool changed = false;
        explicit Walker(const std::vector<SheetRename>& r) : renames(r) {}
        bool for_each(pugi::xml_node& node) override {
            const std::string_view local = LocalName(node.name());
            if (node.type() != pugi::node_element || (local != "f" && local != "definedName"))
                return true;
            const std::string text = node.text().get();
            const std::string renamed = RenameSheetReferences(text, renames);
            if (renamed != text) {
                node.text().set(renamed.c_str());
                changed = true;
            }
            // Returning false would end the traversal.
            return true;
        }
    } walker(renames);
    root.traverse(walker);
    return walker.changed;
}

}  // namespace hourview::excel
