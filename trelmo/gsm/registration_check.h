#pragma once
// The modem's network registration: when the check is due, and the message for the state the modem
// gives in its answer to "AT+CREG?".

#include <optional>
#include <string>
#include <string_view>

namespace trelmo {

// Every third minute, in its first fifteen seconds (local time as an OLE date).
bool Registration_Due(double now);

// The message for the state after "+CREG: n," in the answer; empty for an unknown state or none.
std::optional<std::string> Registration_Text(std::string_view answer);

}  // namespace trelmo
