#pragma once
// A batch of statements split at the ";" that lie outside quotes; blank statements are dropped.

#include <string>
#include <string_view>
#include <vector>

namespace dbfeeder {

std::vector<std::string> SplitStatements(std::string_view batch);

}  // namespace dbfeeder
