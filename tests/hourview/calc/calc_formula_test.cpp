/*
 * Checks how OpenFormula turns a typed formula into the form stored in an ODS file, with the of:
 * prefix and bracketed references; the colon of an unfinished range stays outside the brackets.
 */
#include "hourview/calc/calc_formula.h"

#include <gtest/gtest.h>

namespace hourview::calc {
namespace {

TEST(CalcFormulaTest, ReferencesAreBracketedForTheFileFormat) {
    struct Case {
        const char* typed;
        const char* stored;
    } const cases[] = {
        {"=SUM(C2:C722)", "of:=SUM([.C2:.C722])"},
        {"=SUM(B3:Y3)", "of:=SUM([.B3:.Y3])"},
        {"=A1+$B$2*AB10", "of:=[.A1]+[.$B$2]*[.AB10]"},
        {"=LOG10(A1)", "of:=LOG10([.A1])"},  // a function is no reference
        {"=\"A1\"&A1", "of:=\"A1\"&[.A1]"},  // nor is a text
        {"=A1:", "of:=[.A1]:"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OpenFormula(c.typed), c.stored) << c.typed;
}

}  // namespace
}  // namespace hourview::calc
