#include "trelmo/handoff/handoff_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace trelmo {
namespace {

struct ValueCase {
    double value;
    int32_t quality;
    const char* line;
};

void PrintTo(const ValueCase& c, std::ostream* out) {
    *out << c.value << " quality " << c.quality;
}

class HandoffValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(HandoffValueTest, RendersAsTheLoaderExpects) {
    const ValueCase& c = GetParam();
    EXPECT_EQ(Handoff_Value(c.value, c.quality), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HandoffValueTest,
    ::testing::Values(
        // Two decimals, a point, a leading minus, rounding half away from zero.
        ValueCase{230.456, 0, "230.46"}, ValueCase{230.45, 0, "230.45"}, ValueCase{-0.12, 0, "-0.12"},
        ValueCase{0, 0, "0.00"}, ValueCase{-0.0, 0, "0.00"}, ValueCase{1234.5, 0, "1234.50"},
        ValueCase{2.345, 0, "2.35"}, ValueCase{0.125, 0, "0.13"}, ValueCase{-0.001, 0, "0.00"},
        ValueCase{0.0001, 0, "0.00"},
        // A failed last poll, and the value that stands for "no value".
        ValueCase{5, 1, "NULL"}, ValueCase{5, 5, "NULL"}, ValueCase{5, -1, "5.00"},
        ValueCase{12345678.0, 0, "NULL"}, ValueCase{12345678.01, 0, "12345678.01"},
        ValueCase{-12345678.0, 0, "-12345678.00"},
        // Tiny magnitudes in exponent form lose their "E" and no longer read as numbers.
        ValueCase{0.00005, 0, "NULL"}, ValueCase{-0.00005, 0, "NULL"}, ValueCase{1.5e-7, 0, "NULL"},
        // At most 13 significant digits, rounded once.
        ValueCase{12345678901.234, 0, "12345678901.23"}, ValueCase{123456789012.345, 0, "123456789012.30"},
        ValueCase{1234567890123.45, 0, "1234567890123.00"},
        ValueCase{99999999999999.9, 0, "100000000000000.00"},
        // Large magnitudes keep their size instead of reading 1.52 for 1.5E20.
        ValueCase{1e15, 0, "1000000000000000.00"}, ValueCase{1.5e20, 0, "150000000000000000000.00"},
        ValueCase{-2.5e16, 0, "-25000000000000000.00"},
        // Not a number and the infinities are not values.
        ValueCase{std::numeric_limits<double>::quiet_NaN(), 0, "NULL"},
        ValueCase{std::numeric_limits<double>::infinity(), 0, "NULL"},
        ValueCase{-std::numeric_limits<double>::infinity(), 0, "NULL"}));

}  // namespace
}  // namespace trelmo
