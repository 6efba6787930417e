/*
 * Checks that GuardedCall hands back a returned HRESULT unchanged, S_FALSE included, and turns a
 * thrown exception into a failure code, with std::bad_alloc told apart from the rest.
 */
#include "platform/com/guarded_call.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace platform {
namespace {

TEST(GuardedCall, NoExceptionLeavesAMethod) {
    EXPECT_EQ(GuardedCall([]() -> HRESULT { return S_FALSE; }), S_FALSE);
    EXPECT_EQ(GuardedCall([]() -> HRESULT { throw std::bad_alloc(); }), E_OUTOFMEMORY);
    EXPECT_EQ(GuardedCall([]() -> HRESULT { throw std::runtime_error("x"); }), E_UNEXPECTED);
    EXPECT_EQ(GuardedCall([]() -> HRESULT { throw 1; }), E_UNEXPECTED);
}

}  // namespace
}  // namespace platform
