// Browsing the address space, item properties and the string enumerator.

#include <gtest/gtest.h>

#include "tests/trelmo/opc/server_fixture.h"

namespace trelmo::testing {
namespace {

// A connected client with the browse and property interfaces of one server, over three meters: two
// parameters, none, and one without a name, which appears as "Seb3".
class Browse : public OPCServerTest {
  protected:
    void SetUp() override {
        // The meter list is filled in before the base class sets up and before the client
        // connects, so the tree being browsed holds these meters.
        tags().meter_list = {{"M1", {kPsum, kSerial}}, {"M2", {}}, {"", {kPsum}}};
        OPCServerTest::SetUp();
        server = Connect();
        browse = server.As<IOPCBrowseServerAddressSpace>();
        properties = server.As<IOPCItemProperties>();
    }

    // Lists the names at the current browse position. Name pattern, type and access rights are
    // left open, so only the filter decides. The enumerator arrives with a reference that the
    // caller owns; Adopt takes it over without adding another.
    std::vector<std::string> Names(OPCBROWSETYPE filter) {
        LPENUMSTRING strings = nullptr;
        EXPECT_EQ(browse->BrowseOPCItemIDs(filter, u"*", VT_EMPTY, 0, &strings), S_OK);
        const auto owned = ComPtr<IEnumString>::Adopt(strings);
        return Strings(*owned.Get());
    }
    // Resolves a name against the current browse position. The cast is needed because the
    // interface declares its input string as non-const.
    std::string Item_ID(const std::u16string& name) {
        LPWSTR id = nullptr;
        EXPECT_EQ(browse->GetItemID(const_cast<LPWSTR>(name.c_str()), &id), S_OK);
        return Take_String(id);
    }

    // The client lets go of everything before the server goes.
    void TearDown() override {
        properties.Reset();
        browse.Reset();
        server.Reset();
        OPCServerTest::TearDown();
    }

    ComPtr<IOPCServer> server;
    ComPtr<IOPCBrowseServerAddressSpace> browse;
    ComPtr<IOPCItemProperties> properties;
};

// The browse position belongs to the connection and is carried from step to step, so the order of
// the calls matters.
TEST_F(Browse, WalksTheMetersAndTheirValues) {
    OPCNAMESPACETYPE type{};
    ASSERT_EQ(browse->QueryOrganization(&type), S_OK);
    EXPECT_EQ(type, OPC_NS_HIERARCHIAL);
    EXPECT_EQ(Names(OPC_BRANCH), (std::vector<std::string>{"M1", "M2", "Seb3"}));
    EXPECT_TRUE(Names(OPC_LEAF).empty());
    // The flat filter does not collect the leaves of the meters below the root.
    EXPECT_TRUE(Names(OPC_FLAT).empty());
    // There is nothing above the root.
    EXPECT_EQ(browse->ChangeBrowsePosition(OPC_BROWSE_UP, u""), E_FAIL);

    ASSERT_EQ(browse->ChangeBrowsePosition(OPC_BROWSE_DOWN, u"M1"), S_OK);
    EXPECT_EQ(Names(OPC_LEAF),
              (std::vector<std::string>{"Alarm", "Psum", "Serial", "Opros_DEV", "Date_Last_opros"}));
    EXPECT_TRUE(Names(OPC_BRANCH).empty());
    EXPECT_EQ(Item_ID(u"Serial"), "M1.Serial");
    // An unknown name is no error: the call succeeds and gives "?" as the ID.
    EXPECT_EQ(Item_ID(u"Ua"), "?");
    EXPECT_EQ(browse->ChangeBrowsePosition(OPC_BROWSE_DOWN, u"Psum"), E_FAIL) << "a leaf is no branch";
    EXPECT_EQ(browse->ChangeBrowsePosition(static_cast<OPCBROWSEDIRECTION>(7), u"x"), S_OK);
    EXPECT_EQ(Item_ID(u"Psum"), "M1.Psum") << "an unknown direction does not move";

    ASSERT_EQ(browse->ChangeBrowsePosition(OPC_BROWSE_TO, u"M2"), S_OK);
    EXPECT_EQ(Names(OPC_LEAF), (std::vector<std::string>{"Alarm", "Opros_DEV", "Date_Last_opros"}));
    // Going to a leaf by its full ID is refused too, but with a different code than stepping down
    // into one.
    EXPECT_EQ(browse->ChangeBrowsePosition(OPC_BROWSE_TO, u"M1.Psum"), E_INVALIDARG);
    // The target is looked up from the root, so this works while standing in M2.
    ASSERT_EQ(browse->ChangeBrowsePosition(OPC_BROWSE_TO, u"Seb3"), S_OK);
    EXPECT_EQ(Item_ID(u"Psum"), "Seb3.Psum");
    ASSERT_EQ(browse->ChangeBrowsePosition(OPC_BROWSE_UP, u""), S_OK);
    EXPECT_EQ(Names(OPC_BRANCH).size(), 3u);
    ASSERT_EQ(browse->ChangeBrowsePosition(OPC_BROWSE_DOWN, u"M1"), S_OK);
    // A null target leads back to the root, where "M2" resolves without a prefix.
    ASSERT_EQ(browse->ChangeBrowsePosition(OPC_BROWSE_TO, nullptr), S_OK);
    EXPECT_EQ(Item_ID(u"M2"), "M2");
}

TEST_F(Browse, AccessPathsExistForNoItem) {
    // Starts as a non-null pointer, so the check below proves that the call itself clears it.
    LPENUMSTRING paths = reinterpret_cast<LPENUMSTRING>(&paths);
    EXPECT_EQ(browse->BrowseAccessPaths(u"M1.Psum", &paths), S_FALSE);
    EXPECT_EQ(paths, nullptr);
    EXPECT_EQ(browse->BrowseAccessPaths(u"M1.nope", &paths), E_UNEXPECTED);
}

// A known item answers with success and nothing in it; only an unknown item ID is an error.
TEST_F(Browse, ItemsHaveNoProperties) {
    // Preset to a wrong count to show that the call writes 0.
    DWORD count = 9;
    DWORD* ids = nullptr;
    LPWSTR* descriptions = nullptr;
    VARTYPE* types = nullptr;
    std::u16string psum = u"M1.Psum";
    std::u16string unknown = u"M1.nope";
    EXPECT_EQ(properties->QueryAvailableProperties(psum.data(), &count, &ids, &descriptions, &types), S_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(ids, nullptr);
    EXPECT_EQ(properties->QueryAvailableProperties(unknown.data(), &count, &ids, &descriptions, &types),
              OPC_E_UNKNOWNITEMID);

    DWORD wanted[] = {1, 2, 6};
    VARIANT* values = nullptr;
    HRESULT* errors = nullptr;
    ASSERT_EQ(properties->GetItemProperties(psum.data(), 3, wanted, &values, &errors), S_OK);
    // Properties that do not exist are not reported as errors: each gets an empty value and S_OK.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(values[i].vt, VT_EMPTY);
        EXPECT_EQ(errors[i], S_OK);
    }
    // Returned arrays belong to the caller. Empty variants own nothing, so freeing the array is
    // enough.
    CoTaskMemFree(values);
    CoTaskMemFree(errors);
    EXPECT_EQ(properties->GetItemProperties(unknown.data(), 3, wanted, &values, &errors),
              OPC_E_UNKNOWNITEMID);

    LPWSTR* new_ids = nullptr;
    // The item is known here, so the zero count alone causes the refusal.
    EXPECT_EQ(properties->LookupItemIDs(psum.data(), 0, wanted, &new_ids, &errors), E_INVALIDARG);
    EXPECT_EQ(properties->LookupItemIDs(unknown.data(), 2, wanted, &new_ids, &errors), OPC_E_UNKNOWNITEMID);
    ASSERT_EQ(properties->LookupItemIDs(psum.data(), 2, wanted, &new_ids, &errors), S_OK);
    // No property leads to an item of its own, so the new ID is null while its error code stays
    // S_OK.
    EXPECT_EQ(new_ids[0], nullptr);
    EXPECT_EQ(errors[1], S_OK);
    CoTaskMemFree(new_ids);
    CoTaskMemFree(errors);
}

TEST_F(Browse, StringEnumeratorRulesAndAnIndependentClone) {
    LPENUMSTRING raw = nullptr;
    ASSERT_EQ(browse->BrowseOPCItemIDs(OPC_BRANCH, nullptr, VT_EMPTY, 0, &raw), S_OK);
    auto first = ComPtr<IEnumString>::Adopt(raw);
    LPOLESTR text = nullptr;
    // The count pointer is required even when a single string is asked for.
    EXPECT_EQ(first->Next(1, &text, nullptr), E_INVALIDARG);
    ULONG fetched = 5;
    // Asking for no strings is an error, and the preset 5 must be cleared.
    EXPECT_EQ(first->Next(0, &text, &fetched), RPC_X_ENUM_VALUE_OUT_OF_RANGE);
    EXPECT_EQ(fetched, 0u);
    ASSERT_EQ(first->Next(1, &text, &fetched), S_OK);
    EXPECT_EQ(Take_String(text), "M1");
    // Two strings are left after "M1"; skipping five runs to the end and reports the shortfall.
    EXPECT_EQ(first->Skip(5), S_FALSE);
    EXPECT_EQ(first->Next(1, &text, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);

    ComPtr<IEnumString> clone;
    ASSERT_EQ(first->Clone(clone.ReleaseAndGetAddressOf()), S_OK);
    // The original goes first, so the clone must keep its strings by itself.
    first.Reset();
    // The original stood at its end, yet the clone starts from the first string.
    EXPECT_EQ(Strings(*clone.Get()), (std::vector<std::string>{"M1", "M2", "Seb3"}));
    EXPECT_EQ(clone->Reset(), S_OK);
    // Skipping two of three leaves just the last.
    EXPECT_EQ(clone->Skip(2), S_OK);
    EXPECT_EQ(Strings(*clone.Get()), (std::vector<std::string>{"Seb3"}));
}

}  // namespace
}  // namespace trelmo::testing
