#pragma once
// The two report forms and the two document kinds they are written as.

namespace hourview {

// Form 1: the table as shown, one row per hour. Form 2: days by hours, energy only.
enum class ReportForm { One = 1, Two = 2 };

// Excel workbooks and Calc documents.
enum class ReportKind { Xlsx, Ods };

inline const char* Extension(ReportKind kind) {
    return kind == ReportKind::Xlsx ? ".xlsx" : ".ods";
}

}  // namespace hourview
