#pragma once
// Acknowledgement files ("*.kwt"): SQL batches that set the acknowledgement time of journal
// records, with dates written "'DD.MM.YYYY hh:nn:ss".

#include <functional>
#include <string>
#include <string_view>

namespace dbfeeder {

// Rewrites the first date literal of the line whose closing quote is followed by something: the
// ten characters after the quote become `rewrite`(those ten). Lines shorter than 21 characters
// stay as they are. Characters are those of the files' 8-bit code page.
std::string Rewrite_Acknowledgement_Line(const std::string& line,
                                         const std::function<std::string(std::string_view)>& rewrite);

}  // namespace dbfeeder
