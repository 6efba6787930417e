#pragma once
// The package of a new, empty workbook: one empty sheet "Лист1", as Excel starts one.

#include "hourview/report/zip_package.h"

namespace hourview::excel {

ZipPackage BlankWorkbook();

}  // namespace hourview::excel
