/*
 * Rewrites a formula as typed into the OpenFormula notation of ods files: "=SUM(C2:C722)" becomes
 * "of:=SUM([.C2:.C722])". It is a single pass over the text that recognises cell references and
 * copies the rest unchanged, without parsing the formula.
 */
#include "hourview/calc/calc_formula.h"

namespace hourview::calc {
namespace {

bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsWordChar(char c) {
    return IsUpper(c) || IsDigit(c) || (c >= 'a' && c <= 'z') || c == '_' || c == '.';
}

// Length of a cell reference ("C2", "$C$2") at `at`; 0 when there is none.
std::size_t ReferenceLength(std::string_view text, std::size_t at) {
    std::size_t i = at;
    if (i < text.size() && text[i] == '$')
        ++i;
    const std::size_t letters = i;
    // Three letters at most: in "ABCD1" the digit test then meets "D" and finds no reference.
    while (i < text.size() && IsUpper(text[i]) && i - letters < 3)
        ++i;
    if (i == letters)
        return 0;
    if (i < text.size() && text[i] == '$')
        ++i;
    const std::size_t digits = i;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    // A word character or "(" right after the digits means a longer name, such as the function in
    // "LOG10(5)".
    if (i == digits || (i < text.size() && (IsWordChar(text[i]) || text[i] == '(')))
        return 0;
    return i - at;
}

}  // namespace

std::string OpenFormula(std::string_view formula) {
    std::string out = "of:";
    std::size_t i = 0;
    while (i < formula.size()) {
        const char c = formula[i];
        if (c == '"') {
            const std::size_t end = formula.find('"', i + 1);
            // Quoted text is copied whole, so "C2" inside it stays text; an unclosed quote runs to
            // the end.
            const std::size_t stop = end == std::string_view::npos ? formula.size() : end + 1;
            out += formula.substr(i, stop - i);
            i = stop;
            continue;
        }
        // A match may start only at the beginning of a word; otherwise the tail of a longer name
        // could pass for a cell.
        const bool word_start = i == 0 || !IsWordChar(formula[i - 1]);
        const std::size_t first = word_start ? ReferenceLength(formula, i) : 0;
        if (first == 0) {
            out += c;
            ++i;
            continue;
        }
        out += "[." + std::string(formula.substr(i, first));
        i += first;
        if (i < formula.size() && formula[i] == ':') {
            // When no reference follows the colon, the bracket closes and the next round copies
            // the colon.
            if (const std::size_t second = ReferenceLength(formula, i + 1)) {
                out += ":." + std::string(formula.substr(i + 1, second));
                i += 1 + second;
            }
        }
        out += "]";
    }
    return out;
}

}  // namespace hourview::calc
