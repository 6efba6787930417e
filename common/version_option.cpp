#include "common/version_option.h"

#include <algorithm>

#include "common/build_version.h"

namespace common {

bool PrintVersionIfAsked(std::string_view program, const std::vector<std::string>& args, std::ostream& out) {
    if (std::find(args.begin(), args.end(), "--version") == args.end())
        return false;
    out << program << ' ' << kBuildVersion << '\n';
    return true;
}

}  // namespace common
