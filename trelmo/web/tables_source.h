#pragma once
// The tables as the pages read them. The web server's threads build pages while the main thread
// stores polled values, so a page reads through a view that holds the tables still meanwhile.

#include <functional>

#include "trelmo/model/catalogue.h"
#include "trelmo/model/tables.h"

namespace trelmo {

class TablesSource {
  public:
    virtual ~TablesSource() = default;
    // Calls `read` with the tables and the catalogue; no writer changes either until it returns.
    // Called from any thread, by several at a time.
    virtual void Read(const std::function<void(const Tables&, const Catalogue&)>& read) const = 0;
};

}  // namespace trelmo
