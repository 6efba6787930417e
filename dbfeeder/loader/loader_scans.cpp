#include "dbfeeder/loader/loader_scans.h"

#include <chrono>
#include <random>

#include "dbfeeder/loader/packing.h"

namespace dbfeeder {
namespace {

std::function<int()> Default_Random() {
    // The engine sits behind a shared pointer, so copies of the function continue one sequence;
    // the remainder keeps results within 0 to 8999.
    auto engine = std::make_shared<std::minstd_rand>(
        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return [engine] { return static_cast<int>((*engine)() % 9000); };
}

}  // namespace

LoaderScans::LoaderScans(LoaderContext& context, std::function<int()> random)
    : context_(context),
      random_(random ? std::move(random) : Default_Random()),
      tables_(context),
      store_(context, tables_),
      progress_(context, tables_) {}

std::vector<std::string> LoaderScans::Begin_Scan(std::string_view extension) {
    context_.state.hold = false;
    tables_.Forget();
    std::vector<std::string> names = List_Input_Files(context_.InputFolder(), extension);
    context_.hooks.ShowFiles(names);
    return names;
}

TagQuotes LoaderScans::Quotes() const {
    return {context_.settings.skobochka1, context_.settings.skobochka2};
}

void LoaderScans::DailyPacking(int days_kept, bool delete_old) {
    Daily_Packing(context_, days_kept, delete_old);
}

void LoaderScans::ThirtyMinutePacking() {
    Thirty_Minute_Packing(context_);
}

}  // namespace dbfeeder
