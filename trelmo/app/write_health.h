#pragma once
// Failed writes of the program's files, said once per change of state: a full disk must be told,
// but not every 500 ms.

#include <map>
#include <optional>
#include <string>

namespace trelmo {

class WriteHealth {
  public:
    // A write of `file` ended: `failure` is empty when it worked, else why not. Returns the line to
    // log: at the first failure, when the reason changes, and at the first success after failing.
    std::optional<std::string> Note(const std::string& file, const std::string& failure);

  private:
    std::map<std::string, std::string> failing_;  // file -> reason of its last failed write
};

}  // namespace trelmo
