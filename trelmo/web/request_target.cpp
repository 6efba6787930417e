#include "trelmo/web/request_target.h"

#include "platform/ascii/ascii_text.h"

namespace trelmo {
RequestTarget Split_Target(std::string_view raw) {
    const std::size_t mark = raw.find('?');
    const std::string_view path = raw.substr(0, mark);
    RequestTarget target;
    if (mark != std::string_view::npos)
        target.query = raw.substr(mark + 1);
    target.document.reserve(path.size());
    // A "%" without two hex digits stays as it is; "+" is no blank in a path.
    for (std::size_t i = 0; i < path.size(); ++i) {
        const int high = path[i] == '%' && i + 2 < path.size() ? platform::HexDigit(path[i + 1]) : -1;
        const int low = high >= 0 ? platform::HexDigit(path[i + 2]) : -1;
        if (low >= 0) {
            target.document += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            target.document += path[i];
        }
    }
    return target;
}

}  // namespace trelmo
