#pragma once
// What the file handlers ask of the window; the headless program gives no-ops.

#include <string>
#include <vector>

namespace dbfeeder {

class LoaderHooks {
  public:
    virtual ~LoaderHooks() = default;
    // The indicator "Идёт запись в БД": red while rows are written, blue otherwise.
    virtual void SetWriting(bool writing) = 0;
    // Lets pending window messages run (the indicator repaints; timers and buttons may run).
    virtual void ProcessEvents() = 0;
    // `MemoFiles`: the names of the latest folder listing.
    virtual void ShowFiles(const std::vector<std::string>& names) = 0;
};

class NoLoaderHooks : public LoaderHooks {
  public:
    void SetWriting(bool) override {}
    void ProcessEvents() override {}
    void ShowFiles(const std::vector<std::string>&) override {}
};

}  // namespace dbfeeder
