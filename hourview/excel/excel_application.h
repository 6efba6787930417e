#pragma once
// The Excel application of the object model: its workbooks, and "visible", which hands the
// workbook over to be saved and opened.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hourview/excel/workbook.h"

namespace hourview::excel {

class WorkbookList {
  public:
    // A new workbook with one empty sheet.
    Workbook& Add();
    // A new workbook from a template file: its sheets, styles and content. Throws ReportError.
    Workbook& Add(const std::string& template_path);

    int Count() const { return static_cast<int>(books_.size()); }
    // 1-based. Throws ReportError.
    Workbook& Item(int index);

  private:
    std::vector<std::unique_ptr<Workbook>> books_;
};

class Application {
  public:
    // `show` gets the first workbook when the application becomes visible.
    explicit Application(std::function<void(Workbook&)> show) : show_(std::move(show)) {}

    WorkbookList& Workbooks() { return workbooks_; }
    // Showing needs a workbook. Throws ReportError.
    void SetVisible(bool visible);

  private:
    std::function<void(Workbook&)> show_;
    WorkbookList workbooks_;
    bool visible_ = false;
};

}  // namespace hourview::excel
