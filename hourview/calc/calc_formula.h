#pragma once
// Formulas as typed in Calc ("=SUM(C2:C722)") in the OpenDocument form ("of:=SUM([.C2:.C722])").

#include <string>
#include <string_view>

namespace hourview::calc {

// Cell references and ranges of the same sheet are bracketed; texts in double quotes stay.
std::string OpenFormula(std::string_view formula);

}  // namespace hourview::calc
