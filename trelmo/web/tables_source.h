#pragma once
// The tables as the pages read them. The web server's threads build pages while the main thread
// stores polled values, so a page reads through a view that holds the tables still meanwhile.

#include <cstdint>
#include <functional>
#include <optional>

#include "trelmo/model/catalogue.h"
#include "trelmo/model/tables.h"

namespace trelmo {

class TablesSource {
  public:
    virtual ~TablesSource() = default;
    // Calls `read` with the tables and the catalogue; no writer changes either until it returns.
    // Called from any thread, by several at a time.
    virtual void Read(const std::function<void(const Tables&, const Catalogue&)>& read) const = 0;
    // Called within `read`: a count that changes whenever the tables or the catalogue may have
    // changed, so a page built at the same count can be sent again. None: the source cannot tell,
    // and every page is built afresh.
    virtual std::optional<uint64_t> Version() const { return std::nullopt; }
};

}  // namespace trelmo
