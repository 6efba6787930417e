#pragma once
// A report that cannot be built or shown; the text is what the operator reads.

#include <stdexcept>

namespace hourview {

class ReportError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace hourview
