/*
 * Keeps workbooks in the order they were added, made from the blank package or a template file,
 * and passes the first one to the show callback when the application turns visible.
 */
#include "hourview/excel/excel_application.h"

#include "hourview/excel/blank_workbook.h"
#include "hourview/report/report_error.h"

namespace hourview::excel {

Workbook& WorkbookList::Add() {
    books_.push_back(std::make_unique<Workbook>(BlankWorkbook()));
    return *books_.back();
}

Workbook& WorkbookList::Add(const std::string& template_path) {
    books_.push_back(std::make_unique<Workbook>(ZipPackage::Read(template_path)));
    return *books_.back();
}

Workbook& WorkbookList::Item(int index) {
    if (index < 1 || index > Count())
        throw ReportError("Нет книги " + std::to_string(index));
    return *books_[index - 1];
}

void Application::SetVisible(bool visible) {
    // visible_ changes only after show_ returns, so a call that throws can be repeated.
    if (visible && !visible_)
        show_(workbooks_.Item(1));
    visible_ = visible;
}

}  // namespace hourview::excel
