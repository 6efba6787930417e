#pragma once
// A Calc document as an OpenDocument spreadsheet (.ods).

#include <string>

#include "hourview/calc/calc_document.h"

namespace hourview::calc {

// The file's bytes. Formulas are written without results, so that the program that opens the
// file computes them. Throws ReportError.
std::string WriteOds(const CalcDocument& document);

}  // namespace hourview::calc
