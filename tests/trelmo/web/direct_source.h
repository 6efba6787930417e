#pragma once

#include <functional>

#include "trelmo/web/tables_source.h"

namespace testsupport {

// The tables as the pages read them, without a writer to keep out.
class DirectSource final : public trelmo::TablesSource {
  public:
    DirectSource(const trelmo::Tables& tables, const trelmo::Catalogue& catalogue)
        : tables_(tables), catalogue_(catalogue) {}
    void Read(
        const std::function<void(const trelmo::Tables&, const trelmo::Catalogue&)>& read) const override {
        read(tables_, catalogue_);
    }

  private:
    const trelmo::Tables& tables_;
    const trelmo::Catalogue& catalogue_;
};

}  // namespace testsupport
