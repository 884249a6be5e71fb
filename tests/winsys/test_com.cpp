// The COM basics and OLE start-up: interface identity and reference counts,
// the task allocator, external locks, the result codes' classification and
// the start-up count.
#include <gtest/gtest.h>

#include <cstring>

#include "support/comtest.h"
#include "support/winsys_harness.h"

namespace {

// A test interface of its own, beside IUnknown.
constexpr IID IID_ITestThing{0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
// The protected, non-virtual destructor keeps callers from deleting through the interface;
// lifetime goes through AddRef and Release.
struct ITestThing : public IUnknown {
    virtual int Answer() = 0;

protected:
    ~ITestThing() = default;
};

// The tests keep this object on the stack. Its count starts at 1, so the first successful query
// brings it to 2.
class Thing final : public CountedObject<ITestThing, IID_ITestThing> {
public:
    int Answer() override { return 42; }
};

TEST(Com, QueryInterfaceAndReferenceCounts) {
    Thing thing;
    void* p = nullptr;
    ASSERT_EQ(thing.QueryInterface(IID_IUnknown, &p), S_OK);
    EXPECT_EQ(p, static_cast<ITestThing*>(&thing));
    EXPECT_EQ(thing.refs, 2u);
    // The object pointer is taken from p before the call overwrites p, so one variable can serve
    // as both source and result.
    ASSERT_EQ(static_cast<IUnknown*>(p)->QueryInterface(IID_ITestThing, &p), S_OK);
    EXPECT_EQ(static_cast<ITestThing*>(p)->Answer(), 42);
    EXPECT_EQ(thing.refs, 3u);
    // A non-null value goes in first, so the null found afterwards proves that a failed query
    // clears the result.
    p = &thing;
    EXPECT_EQ(thing.QueryInterface(IID_IDataObject, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    // These releases undo the two successful queries, 3 down to 1. The failed query added no
    // reference.
    thing.Release();
    thing.Release();
    EXPECT_EQ(thing.refs, 1u);
    EXPECT_FALSE(IsEqualIID(IID_IUnknown, IID_ITestThing));
    EXPECT_TRUE(IsEqualIID(IID_ITestThing, IID_ITestThing));

    EXPECT_EQ(CoLockObjectExternal(&thing, TRUE, TRUE), S_OK);
    EXPECT_EQ(thing.refs, 2u) << "a lock holds a reference";
    // The unlock gives back the reference that the lock took, so the count returns from 2 to 1.
    EXPECT_EQ(CoLockObjectExternal(&thing, FALSE, TRUE), S_OK);
    EXPECT_EQ(thing.refs, 1u);
    EXPECT_EQ(CoLockObjectExternal(nullptr, TRUE, TRUE), E_INVALIDARG);
}

TEST(Com, TaskAllocatorPairsUnderTheSanitizers) {
    char* block = static_cast<char*>(CoTaskMemAlloc(16));
    ASSERT_NE(block, nullptr);
    // Fifteen characters and the terminator fill the 16 bytes exactly, so the string read after
    // the reallocation shows that the whole old block was carried over.
    std::memcpy(block, "fifteen letters", 16);
    block = static_cast<char*>(CoTaskMemRealloc(block, 64));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "fifteen letters");
    CoTaskMemFree(block);
    // Freeing null is allowed and does nothing.
    CoTaskMemFree(nullptr);

    IMalloc* malloc_ = nullptr;
    ASSERT_EQ(CoGetMalloc(MEMCTX_TASK, &malloc_), S_OK);
    void* other = malloc_->Alloc(8);
    ASSERT_NE(other, nullptr);
    CoTaskMemFree(other);  // one allocator behind both faces
    malloc_->Release();
}

TEST(Com, ResultCodesClassify) {
    struct Case {
        const char* name;
        HRESULT code;
        bool success;
    };
    const Case cases[] = {
        {"S_OK", S_OK, true},
        {"S_FALSE", S_FALSE, true},
        {"DATA_S_SAMEFORMATETC", DATA_S_SAMEFORMATETC, true},
        {"DRAGDROP_S_DROP", DRAGDROP_S_DROP, true},
        {"DRAGDROP_S_CANCEL", DRAGDROP_S_CANCEL, true},
        {"DRAGDROP_S_USEDEFAULTCURSORS", DRAGDROP_S_USEDEFAULTCURSORS, true},
        {"E_FAIL", E_FAIL, false},
        {"E_NOINTERFACE", E_NOINTERFACE, false},
        {"E_UNEXPECTED", E_UNEXPECTED, false},
        {"DV_E_FORMATETC", DV_E_FORMATETC, false},
        {"OLE_E_NOCONNECTION", OLE_E_NOCONNECTION, false},
        {"OLE_E_ADVISENOTSUPPORTED", OLE_E_ADVISENOTSUPPORTED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The macros look only at the sign of the code, so S_FALSE, which is 1, counts as success
        // just like S_OK.
        EXPECT_EQ(SUCCEEDED(c.code), c.success);
        EXPECT_EQ(FAILED(c.code), !c.success);
    }
}

TEST(Com, OleStartUpCountsItsCalls) {
    winsys_test_reset();
    EXPECT_EQ(OleInitialize(nullptr), S_OK);
    // S_FALSE is still a success and adds to the count, so two OleUninitialize calls are needed
    // before a start reports S_OK again.
    EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
    OleUninitialize();
    OleUninitialize();
    EXPECT_EQ(OleInitialize(nullptr), S_OK) << "after the pairs a new start";
    OleUninitialize();
    const DWORD version = OleBuildVersion();
    EXPECT_EQ(HIWORD(version), 23);
    EXPECT_GT(LOWORD(version), 638);
}

}  // namespace
