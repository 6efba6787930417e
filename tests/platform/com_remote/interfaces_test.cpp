// The interfaces the fake server lacks, each called once through the transport on an object that
// answers with recognisable values: item properties (arrays of texts and VARIANTs), the item
// attribute enumerator (records with blobs), persistence and public groups.

#include <gtest/gtest.h>

#include <chrono>

#include "platform/com/class_factory.h"
#include "platform/com/class_objects.h"
#include "platform/com/com_object.h"
#include "platform/com/opc_browse_interfaces.h"
#include "platform/com/opc_group_interfaces.h"
#include "platform/com/opc_server_interfaces.h"
#include "platform/com/persist_file.h"
#include "platform/com/remote/activation.h"
#include "platform/com/remote/class_server.h"
#include "platform/com/task_allocator.h"
#include "platform/com/utf16.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// Differs from the fake server's class id in the first field (0x0F0E0D0D against 0x0F0E0D0C) and
// in the last byte, so the two classes keep separate entries in a class table.
constexpr CLSID kClass{0x0F0E0D0D, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x77}};

// One object stands behind five interfaces, and a test moves between them with QueryInterface.
// Many methods answer S_FALSE, a success code other than S_OK, so a test that sees it knows the
// object's own result was carried back and not replaced by a plain success.
class Everything : public ComObject<IOPCItemProperties, IEnumOPCItemAttributes, IPersistFile,
                                    IOPCServerPublicGroups, IOPCPublicGroupStateMgt> {
  public:
    // Answers for the single item "M1.Ua" with two properties. The three arrays and both
    // descriptions are separate task allocator blocks that pass to the caller. For another item it
    // returns before writing to the out parameters.
    HRESULT QueryAvailableProperties(LPWSTR szItemID, DWORD* pdwCount, DWORD** ppPropertyIDs,
                                     LPWSTR** ppDescriptions, VARTYPE** ppvtDataTypes) override {
        if (WideView(szItemID) != u"M1.Ua")
            return OPC_E_UNKNOWNITEMID;
        *pdwCount = 2;
        *ppPropertyIDs = CoTaskMemAllocArray<DWORD>(2);
        *ppDescriptions = CoTaskMemAllocArray<LPWSTR>(2);
        *ppvtDataTypes = CoTaskMemAllocArray<VARTYPE>(2);
        (*ppPropertyIDs)[0] = OPC_PROP_VALUE;
        (*ppPropertyIDs)[1] = 5000;
        (*ppDescriptions)[0] = CoTaskStrDup(u"Item Value");
        (*ppDescriptions)[1] = CoTaskStrDup(u"Фаза");
        (*ppvtDataTypes)[0] = VT_R8;
        (*ppvtDataTypes)[1] = VT_BSTR;
        return S_OK;
    }
    // Answers per property: for the ids {2, 5000} slot 0 gets OPC_E_INVALID_PID in the errors and
    // slot 1 gets the text "A" in the values. The opposite slot of each pair keeps what
    // CoTaskMemAllocArray put there, which the test expects to read as VT_EMPTY.
    HRESULT GetItemProperties(LPWSTR, DWORD dwCount, DWORD* pdwPropertyIDs, VARIANT** ppvData,
                              HRESULT** ppErrors) override {
        *ppvData = CoTaskMemAllocArray<VARIANT>(dwCount);
        *ppErrors = CoTaskMemAllocArray<HRESULT>(dwCount);
        for (DWORD i = 0; i < dwCount; ++i) {
            if (pdwPropertyIDs[i] == 5000)
                Variant(u"A").CopyTo(&(*ppvData)[i]);
            else
                (*ppErrors)[i] = OPC_E_INVALID_PID;
        }
        // S_FALSE whatever the ids were, so the caller has to look at the error of each property.
        return S_FALSE;
    }
    // Leaves the new ids as they were allocated; the test expects null texts there, which checks
    // that a null inside an array of strings survives the transport.
    HRESULT LookupItemIDs(LPWSTR, DWORD dwCount, DWORD*, LPWSTR** ppszNewItemIDs,
                          HRESULT** ppErrors) override {
        // Refused before anything is allocated, so a caller that passes no ids has nothing to
        // free.
        if (dwCount == 0)
            return E_INVALIDARG;
        *ppszNewItemIDs = CoTaskMemAllocArray<LPWSTR>(dwCount);
        *ppErrors = CoTaskMemAllocArray<HRESULT>(dwCount);
        return S_OK;
    }

    // Hands out one record in the object's life until Reset. With celt 5 the first call allocates
    // five records, fills the first and reports 1; the second allocates five again and reports 0.
    // The array is allocated before the end is checked, so the caller owns a block in both cases.
    HRESULT Next(ULONG celt, OPCITEMATTRIBUTES** ppItemArray, ULONG* pceltFetched) override {
        *pceltFetched = 0;
        *ppItemArray = CoTaskMemAllocArray<OPCITEMATTRIBUTES>(celt);
        if (next_ > 0)
            return S_FALSE;
        OPCITEMATTRIBUTES& a = (*ppItemArray)[0];
        a.szItemID = CoTaskStrDup(u"M1.Psum");
        a.hServer = 3;
        a.dwBlobSize = 2;
        // The blob is a block of its own, separate from the item id and the record array, and
        // whoever receives the record frees all three. dwBlobSize has to match it, as it is the
        // only measure of the blob's length.
        a.pBlob = static_cast<BYTE*>(CoTaskMemAlloc(2));
        a.pBlob[0] = 0xAB;
        a.pBlob[1] = 0xCD;
        a.vtCanonicalDataType = VT_R8;
        next_ = 1;
        *pceltFetched = 1;
        // S_OK means the request was filled completely: with one record to give, that is Next(1),
        // while Next(5) gives S_FALSE.
        return celt == 1 ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG) override { return S_FALSE; }
    HRESULT Reset() override {
        next_ = 0;
        return S_OK;
    }
    // The "clone" is this same object with one more reference, not a copy, so both pointers share
    // next_. The test uses this to check that an object returned twice keeps one identity on the
    // client.
    HRESULT Clone(IEnumOPCItemAttributes** ppEnumItemAttributes) override {
        return QueryInterface(IID_IEnumOPCItemAttributes, reinterpret_cast<void**>(ppEnumItemAttributes));
    }

    HRESULT GetClassID(CLSID* pClassID) override {
        *pClassID = kClass;
        return S_FALSE;
    }
    HRESULT IsDirty() override { return S_FALSE; }
    // Succeeds only for the name "x", so the result shows whether the string arrived intact.
    HRESULT Load(LPCOLESTR pszFileName, DWORD) override {
        return WideView(pszFileName) == u"x" ? S_FALSE : E_FAIL;
    }
    HRESULT Save(LPCOLESTR, BOOL) override { return S_FALSE; }
    HRESULT SaveCompleted(LPCOLESTR) override { return S_FALSE; }
    HRESULT GetCurFile(LPOLESTR* ppszFileName) override {
        *ppszFileName = nullptr;
        return S_FALSE;
    }

    // "any" hands back a pointer of its own whatever is asked for, as a careless server might.
    HRESULT GetPublicGroupByName(LPCWSTR szName, REFIID, LPUNKNOWN* ppUnk) override {
        *ppUnk = nullptr;
        if (WideView(szName) != u"any")
            return E_INVALIDARG;
        *ppUnk = static_cast<IPersistFile*>(this);
        // The pointer was set by a cast and not through QueryInterface, so the reference that the
        // caller will release has to be added by hand.
        AddRef();
        return S_OK;
    }
    // Handle 1 succeeds and other handles fail, which shows that the argument arrived with its
    // value.
    HRESULT RemovePublicGroup(OPCHANDLE hServerGroup, BOOL) override {
        return hServerGroup == 1 ? S_OK : E_FAIL;
    }
    HRESULT GetState(BOOL* pPublic) override {
        *pPublic = 1;
        return S_OK;
    }
    HRESULT MoveToPublic() override { return S_OK; }

  protected:
    // IPersist is only a base of IPersistFile and is not among the interfaces given to ComObject,
    // so it is answered here. The inner cast picks the IPersistFile part of the object first; the
    // rest goes to the general lookup.
    void* FindInterface(REFIID riid) override {
        if (riid == IID_IPersist)
            return static_cast<IPersist*>(static_cast<IPersistFile*>(this));
        return ComObject::FindInterface(riid);
    }

  private:
    // 0 while the one record is still to be fetched, 1 once Next has handed it out.
    int next_ = 0;
};

// Serves the object above on a socket in a temporary directory and gives each test object_, a
// pointer obtained through that socket, so calls on it cross the transport although both ends are
// in this process.
class Interfaces : public ::testing::Test {
  protected:
    void SetUp() override {
        // The class is put in the class table first, then the server for it starts, and only then
        // does the client connect and ask the factory for an object.
        const ComPtr<IClassFactory> factory =
            MakeClassFactory([](REFIID riid, void** ppv) { return CreateComObject<Everything>(riid, ppv); });
        ASSERT_EQ(
            CoRegisterClassObject(kClass, factory.Get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie_),
            S_OK);
        ClassServerOptions options;
        options.socket_path = dir_.File("everything.sock");
        std::string error;
        server_ = ClassServer::Start(kClass, options, &error);
        ASSERT_TRUE(server_) << error;
        // The factory is local, so its reference ends with SetUp and object_ is what the test goes
        // on holding.
        ComPtr<IClassFactory> remote;
        ASSERT_EQ(ConnectClassObject(options.socket_path, IID_IClassFactory,
                                     remote.ReleaseAndGetVoidAddressOf(), {}),
                  S_OK);
        ASSERT_EQ(
            remote->CreateInstance(nullptr, IID_IOPCItemProperties, object_.ReleaseAndGetVoidAddressOf()),
            S_OK);
        // Counted when the object already exists, so the comparison in TearDown shows blocks that
        // a test body received and did not free.
        allocator_before_ = GetTaskAllocatorStats();
    }
    void TearDown() override {
        // The last reference goes first, so that the connection can end; this may take a moment,
        // hence the wait. Blocks are counted after it, when the connection no longer holds
        // buffers.
        object_.Reset();
        EXPECT_TRUE(testsupport::WaitUntil([] { return LiveConnectionCount() == 0; }, 5s));
        EXPECT_EQ(GetTaskAllocatorStats().live_blocks, allocator_before_.live_blocks);
        server_.reset();
        CoRevokeClassObject(cookie_);
    }

    // Declared before server_, so it is destroyed after it and the directory outlasts the server
    // whose socket lies in it.
    testsupport::TempDir dir_;
    DWORD cookie_ = 0;
    std::unique_ptr<ClassServer> server_;
    ComPtr<IOPCItemProperties> object_;
    TaskAllocatorStats allocator_before_;
};

TEST_F(Interfaces, ItemPropertiesBringBackTheirArrays) {
    DWORD count = 0;
    DWORD* ids = nullptr;
    LPWSTR* descriptions = nullptr;
    VARTYPE* types = nullptr;
    ASSERT_EQ(
        object_->QueryAvailableProperties(const_cast<LPWSTR>(u"M1.Ua"), &count, &ids, &descriptions, &types),
        S_OK);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(ids[1], 5000u);
    // Cyrillic text takes more than one byte per character in both encodings, so a transport that
    // narrowed or cut the string would show here.
    EXPECT_EQ(Utf16ToUtf8(WideView(descriptions[1])), "Фаза");
    EXPECT_EQ(types[0], VT_R8);
    // Each description is its own block and has to be freed while the array that points to it is
    // still there.
    for (DWORD i = 0; i < count; ++i)
        CoTaskMemFree(descriptions[i]);
    CoTaskMemFree(ids);
    CoTaskMemFree(descriptions);
    CoTaskMemFree(types);
    EXPECT_EQ(
        object_->QueryAvailableProperties(const_cast<LPWSTR>(u"M9"), &count, &ids, &descriptions, &types),
        OPC_E_UNKNOWNITEMID);

    // The object refuses 2 and knows 5000, so one call brings back a failed and a filled slot side
    // by side.
    DWORD wanted[2] = {2, 5000};
    VARIANT* values = nullptr;
    HRESULT* errors = nullptr;
    ASSERT_EQ(object_->GetItemProperties(const_cast<LPWSTR>(u"M1.Ua"), 2, wanted, &values, &errors), S_FALSE);
    EXPECT_EQ(errors[0], OPC_E_INVALID_PID);
    EXPECT_EQ(values[0].vt, VT_EMPTY);
    ASSERT_EQ(values[1].vt, VT_BSTR);
    EXPECT_EQ(BstrView(values[1].bstrVal), u"A");
    // Frees the string inside the VARIANT before the array goes. values[0] is VT_EMPTY and owns
    // nothing.
    VariantClear(&values[1]);
    CoTaskMemFree(values);
    CoTaskMemFree(errors);

    LPWSTR* new_ids = nullptr;
    ASSERT_EQ(object_->LookupItemIDs(const_cast<LPWSTR>(u"M1.Ua"), 2, wanted, &new_ids, &errors), S_OK);
    EXPECT_EQ(new_ids[0], nullptr);
    CoTaskMemFree(new_ids);
    CoTaskMemFree(errors);
    EXPECT_EQ(object_->LookupItemIDs(const_cast<LPWSTR>(u"M1.Ua"), 0, wanted, &new_ids, &errors),
              E_INVALIDARG);
}

TEST_F(Interfaces, ItemAttributesCarryTheirBlobs) {
    const ComPtr<IEnumOPCItemAttributes> items = object_.As<IEnumOPCItemAttributes>();
    ASSERT_TRUE(items);
    OPCITEMATTRIBUTES* records = nullptr;
    ULONG fetched = 0;
    // Asks for more than there is: five wanted, one delivered, so the result is S_FALSE with a
    // count of 1.
    ASSERT_EQ(items->Next(5, &records, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1u);
    EXPECT_EQ(Utf16ToUtf8(WideView(records[0].szItemID)), "M1.Psum");
    EXPECT_EQ(records[0].hServer, 3u);
    ASSERT_EQ(records[0].dwBlobSize, 2u);
    EXPECT_EQ(records[0].pBlob[1], 0xCD);
    CoTaskMemFree(records[0].szItemID);
    CoTaskMemFree(records[0].pBlob);
    CoTaskMemFree(records);
    ASSERT_EQ(items->Next(5, &records, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    EXPECT_NE(records, nullptr);  // an empty array is still the caller's to free
    CoTaskMemFree(records);
    ComPtr<IEnumOPCItemAttributes> clone;
    ASSERT_EQ(items->Clone(clone.ReleaseAndGetAddressOf()), S_OK);
    // Clone gave back the object itself, so the client must also end up with one identity: equal
    // IUnknown pointers, as COM requires.
    EXPECT_EQ(clone.As<IUnknown>(), items.As<IUnknown>());
}

TEST_F(Interfaces, AnObjectHandedOutGoesAsTheInterfaceAskedForOrNotAtAll) {
    const ComPtr<IOPCServerPublicGroups> groups = object_.As<IOPCServerPublicGroups>();
    ComPtr<IOPCServerPublicGroups> same;
    ASSERT_EQ(groups->GetPublicGroupByName(u"any", IID_IOPCServerPublicGroups,
                                           reinterpret_cast<LPUNKNOWN*>(same.ReleaseAndGetAddressOf())),
              S_OK);
    // The object handed out its IPersistFile pointer, yet the client asked for
    // IOPCServerPublicGroups. S_OK for handle 1 is that interface's answer.
    EXPECT_EQ(same->RemovePublicGroup(1, 0), S_OK) << "the call reached the interface asked for";
    // Starts out as a non-null value, so the null check below proves that the failing call cleared
    // it.
    LPUNKNOWN other = reinterpret_cast<LPUNKNOWN>(&other);
    // The object does not implement IOPCItemMgt, so the pointer it offers cannot be turned into
    // what was asked for and the call fails as a whole.
    EXPECT_EQ(groups->GetPublicGroupByName(u"any", IID_IOPCItemMgt, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}

TEST_F(Interfaces, PersistenceAndPublicGroupsAnswerAsTheObjectDoes) {
    const ComPtr<IPersistFile> file = object_.As<IPersistFile>();
    // Reached through the object's own FindInterface override, as IPersist is not in its list.
    const ComPtr<IPersist> persist = object_.As<IPersist>();
    ASSERT_TRUE(file);
    ASSERT_TRUE(persist);
    CLSID clsid{};
    EXPECT_EQ(persist->GetClassID(&clsid), S_FALSE);
    EXPECT_EQ(clsid, kClass);
    EXPECT_EQ(file->Load(u"x", 0), S_FALSE);
    EXPECT_EQ(file->Load(u"y", 0), E_FAIL);
    // Set to a non-null value so that the null the object returns can be told from an untouched
    // variable.
    LPOLESTR name = reinterpret_cast<LPOLESTR>(1);
    EXPECT_EQ(file->GetCurFile(&name), S_FALSE);
    EXPECT_EQ(name, nullptr);

    const ComPtr<IOPCServerPublicGroups> groups = object_.As<IOPCServerPublicGroups>();
    EXPECT_EQ(groups->RemovePublicGroup(1, 0), S_OK);
    EXPECT_EQ(groups->RemovePublicGroup(2, 0), E_FAIL);
    const ComPtr<IOPCPublicGroupStateMgt> state = object_.As<IOPCPublicGroupStateMgt>();
    BOOL is_public = 0;
    EXPECT_EQ(state->GetState(&is_public), S_OK);
    EXPECT_EQ(is_public, 1);
}

}  // namespace
}  // namespace platform
