/*
 * Turns a one-character text into a parity setting, in upper or lower case; text of any other
 * length, empty included, gives nullopt before letter[0] is looked at.
 */
#include "platform/serial/parity.h"

namespace platform {

std::optional<Parity> ParityFromLetter(std::string_view letter) {
    if (letter.size() != 1) {
        return std::nullopt;
    }
    switch (letter[0]) {
        case 'N':
        case 'n':
            return Parity::None;
        case 'O':
        case 'o':
            return Parity::Odd;
        case 'E':
        case 'e':
            return Parity::Even;
        case 'M':
        case 'm':
            return Parity::Mark;
        case 'S':
        case 's':
            return Parity::Space;
        default:
            return std::nullopt;
    }
}

}  // namespace platform
