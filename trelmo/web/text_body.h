#pragma once
// A text file of the web folder as it is sent: Windows-1251, every line ended by CR LF.

#include <string>
#include <string_view>

namespace trelmo {

// A byte-order mark (UTF-8, UTF-16 little or big endian) decides the encoding, else the bytes are
// Windows-1251 already. Lines end at CR LF, LF or CR; each one, the last included, gets CR LF.
// Characters the code page lacks become "?".
std::string Text_Body(std::string_view bytes);

}  // namespace trelmo
