#pragma once
// The tables as the web pages read them: under the guard's shared side, with the catalogue of the
// moment (a new start of polling may build a new one).

#include <functional>
#include <memory>

#include "trelmo/model/catalogue.h"
#include "trelmo/model/tables.h"
#include "trelmo/opc/tables_guard.h"
#include "trelmo/web/tables_source.h"

namespace trelmo {

class GuardedTables final : public TablesSource {
  public:
    // All three belong to the main thread's owner of the tables and must outlive this view.
    GuardedTables(const TablesGuard& guard, const Tables& tables,
                  const std::shared_ptr<const Catalogue>& Params)
        : guard_(guard), tables_(tables), Params_(Params) {}

    void Read(const std::function<void(const Tables&, const Catalogue&)>& read) const override {
        const auto lock = guard_.Read();
        const std::shared_ptr<const Catalogue> catalogue = Params_;
        read(tables_, *catalogue);
    }

    // The catalogue pointer too is only replaced under the guard's writing side.
    std::optional<uint64_t> Version() const override { return guard_.Writes(); }

  private:
    const TablesGuard& guard_;
    const Tables& tables_;
    const std::shared_ptr<const Catalogue>& Params_;
};

}  // namespace trelmo
