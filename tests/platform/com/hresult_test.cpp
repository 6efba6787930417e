/*
 * Pins the signed values of OPC and COM result codes and which of them count as success.
 */
#include "platform/com/hresult.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Hresult, OpcCodesAsSignedNumbers) {
    // Error texts print codes as signed decimals.
    EXPECT_EQ(OPC_E_INVALIDHANDLE, -1073479679);
    EXPECT_EQ(OPC_E_UNKNOWNITEMID, -1073479673);
    EXPECT_EQ(E_FAIL, -2147467259);
}

TEST(Hresult, SuccessAndFailure) {
    // SUCCEEDED tests the sign alone, so RPC_X_ENUM_VALUE_OUT_OF_RANGE, a positive number, passes
    // although it reports a refused argument.
    for (HRESULT hr : {S_OK, S_FALSE, OPC_S_CLAMP, OPC_S_UNSUPPORTEDRATE, RPC_X_ENUM_VALUE_OUT_OF_RANGE})
        EXPECT_TRUE(SUCCEEDED(hr)) << hr;
    for (HRESULT hr : {E_FAIL, E_UNEXPECTED, OPC_E_BADRIGHTS, CONNECT_E_ADVISELIMIT, DISP_E_TYPEMISMATCH})
        EXPECT_TRUE(FAILED(hr)) << hr;
}

}  // namespace
}  // namespace platform
