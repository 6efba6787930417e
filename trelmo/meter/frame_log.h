#pragma once
// How frames appear in the exchange log: a hexadecimal dump and the text, with the password of a
// request and the sum over it hidden in both.

#include <string>
#include <string_view>

namespace trelmo {

// Each byte as two upper-case hexadecimal digits followed by one blank.
std::string Hex_Str(std::string_view bytes);

// A request with the five password characters and the two sum digits before its carriage return
// (the last two characters when it has none) replaced by "*"; other frames unchanged.
std::string Mask_Password(std::string_view frame);

// The sent-frame line after its time stamp: " -> ", the dump, two blanks and the text.
std::string Sent_Frame_Line(std::string_view frame);
// The received-answer line after its time stamp: " <- ", the dump, two blanks and the text.
std::string Received_Answer_Line(std::string_view answer);

}  // namespace trelmo
