// The OLE objects of data transfer: the data object that offers text (and the
// DDE "Link" record) with its format enumerator, and the drop source of a drag;
// OLE started and shut down with the driver, and files dropped on the frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "integration/comclient.h"
#include "mswin/mwcontext.h"
#include "mswin/mwdragdrop.h"
#include "mswin/mwdriver.h"
#include "mswin/mwole.h"
#include "pi/pidriver.h"
#include "pi/piglobals.h"
#include "support/mswin_harness.h"
#include "winsys/testing.h"

namespace {

// Exercises the OLE side of data transfer in two groups. The first wraps global memory blocks in a
// data object, or makes a drop source, and calls their COM methods directly, checking result codes
// and reference counts. The second starts the driver, puts recording functions in front of its
// callbacks, then shuts COM down or drops files and looks at what passed through. The recorders
// are plain functions, so they report through static lists, which the fixture empties before each
// test.
HGLOBAL block_of(const std::string& text) {
    // One byte more than the text keeps the terminating zero, so "hello" takes 6; the tests read
    // the blocks back as C strings.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
    GlobalUnlock(memory);
    return memory;
}

// The medium is a parameter so that a test can ask for a held format in a medium the object does
// not offer.
FORMATETC format(UINT cf, DWORD tymed = TYMED_HGLOBAL) {
    return FORMATETC{static_cast<CLIPFORMAT>(cf), nullptr, DVASPECT_CONTENT, -1, tymed};
}

// pUnkForRelease stays null, so the block belongs to whoever holds the medium; a medium from
// GetData names the data object there instead.
STGMEDIUM medium(HGLOBAL memory) {
    STGMEDIUM m{};
    m.tymed = TYMED_HGLOBAL;
    m.hGlobal = memory;
    return m;
}

constexpr UINT kLink = 0xC123;

class OleObjects : public ::testing::Test {
protected:
    void SetUp() override { mswin_test_fresh(); }
    void TearDown() override {
        // Null when a test made no data object or has given up the fixture's reference itself.
        if (data_ != nullptr) data_->Release();
        mswin_test_forget();
    }
    // A data object offering "Link" and CF_TEXT, held with one reference.
    MwDataObject* two_formats() {
        data_ = MwDataObject::create({format(kLink), format(CF_TEXT)},
                                     {medium(block_of("app")), medium(block_of("hello"))});
        // create hands the object over without a counted reference; this one is the fixture's,
        // dropped in TearDown.
        data_->AddRef();
        return data_;
    }
    MwDataObject* data_ = nullptr;
};

TEST_F(OleObjects, TheDataObjectAnswersFormatsItHoldsInGlobalMemoryOnly) {
    MwDataObject* data = two_formats();
    FORMATETC stream = format(CF_TEXT, TYMED_ISTREAM);
    FORMATETC global = format(CF_TEXT);
    FORMATETC missing = format(CF_DIB);
    // The format matches but the medium does not: CF_TEXT is held as global memory, not as a
    // stream.
    EXPECT_EQ(data->QueryGetData(&stream), S_FALSE);
    EXPECT_EQ(data->QueryGetData(&global), S_OK);
    STGMEDIUM out{};
    EXPECT_EQ(data->GetData(&missing, &out), DV_E_FORMATETC);
    EXPECT_EQ(data->SetData(&global, &out, FALSE), E_FAIL);
    DWORD connection = 0;
    EXPECT_EQ(data->DAdvise(&global, 0, nullptr, &connection), OLE_E_ADVISENOTSUPPORTED);
    EXPECT_EQ(data->DUnadvise(0), OLE_E_NOCONNECTION);
    // Refused even for the format and medium that QueryGetData has just accepted: the object does
    // not fill a caller's medium.
    EXPECT_EQ(data->GetDataHere(&global, &out), DV_E_FORMATETC);
    IEnumFORMATETC* e = nullptr;
    EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, &e), S_FALSE);
    EXPECT_EQ(e, nullptr);
}

TEST_F(OleObjects, AMediumHandedOutKeepsTheObjectAliveUntilItIsReleased) {
    MwDataObject* data = two_formats();
    FORMATETC text = format(CF_TEXT);
    STGMEDIUM out{};
    ASSERT_EQ(data->GetData(&text, &out), S_OK);
    EXPECT_EQ(out.pUnkForRelease, static_cast<IUnknown*>(static_cast<IDataObject*>(data)));
    // The test drops the fixture's reference itself, so TearDown must not release the object a
    // second time.
    data_ = nullptr;
    EXPECT_EQ(data->Release(), 1u);  // the medium's reference is left
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(out.hGlobal)), "hello");
    GlobalUnlock(out.hGlobal);
    ReleaseStgMedium(&out);  // the last reference: the object and its blocks go (ASan watches)
}

TEST_F(OleObjects, TheEnumeratorHandsOutTheFormatsInListOrder) {
    MwDataObject* data = two_formats();
    IEnumFORMATETC* e = nullptr;
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &e), S_OK);
    FORMATETC got[3]{};
    ULONG fetched = 0;
    // Asking for more than is left still succeeds: 3 wanted, 2 delivered, and the count tells.
    // S_FALSE comes from the next call, which finds nothing.
    EXPECT_EQ(e->Next(3, got, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(got[0].cfFormat, kLink);
    EXPECT_EQ(got[1].cfFormat, CF_TEXT);
    EXPECT_EQ(e->Next(1, got, &fetched), S_FALSE);
    EXPECT_EQ(e->Reset(), S_OK);
    // Without a count the caller could not learn of a short delivery, so a null count is refused
    // for more than one format. The refusal leaves the position at 0: Skip(1) then leads to
    // CF_TEXT, the second entry.
    EXPECT_EQ(e->Next(2, got, nullptr), E_UNEXPECTED);
    EXPECT_EQ(e->Skip(1), S_OK);
    IEnumFORMATETC* copy = nullptr;
    ASSERT_EQ(e->Clone(&copy), S_OK);
    EXPECT_EQ(e->Next(1, got, nullptr), S_OK);
    EXPECT_EQ(got[0].cfFormat, CF_TEXT);
    EXPECT_EQ(copy->Next(1, got, nullptr), S_OK);  // the clone kept the position
    EXPECT_EQ(got[0].cfFormat, CF_TEXT);
    // Both formats have been passed by now, so there is nothing left to skip.
    EXPECT_EQ(e->Skip(5), S_FALSE);
    copy->Release();
    e->Release();
}

TEST_F(OleObjects, TheDropSourceGoesOnDropsOrCancelsByTheKeys) {
    WcDropSource* source = wc_drop_source_new();
    source->AddRef();
    // Escape wins over the button state: the drag is cancelled although the left button is still
    // down.
    EXPECT_EQ(source->QueryContinueDrag(TRUE, MK_LBUTTON), DRAGDROP_S_CANCEL);
    EXPECT_EQ(source->QueryContinueDrag(FALSE, 0), DRAGDROP_S_DROP);
    EXPECT_EQ(source->QueryContinueDrag(FALSE, MK_LBUTTON), S_OK);
    EXPECT_EQ(source->GiveFeedback(DROPEFFECT_MOVE), DRAGDROP_S_USEDEFAULTCURSORS);
    void* out = nullptr;
    EXPECT_EQ(source->QueryInterface(IID_IDataObject, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(source->QueryInterface(IID_IDropSource, &out), S_OK);
    EXPECT_EQ(out, static_cast<void*>(static_cast<IDropSource*>(source)));
    // Two releases, one for the AddRef above and one for the reference QueryInterface added.
    source->Release();
    source->Release();
}

}  // namespace

// ---- OLE with the driver --------------------------------------------------------------------

namespace {

std::vector<std::string>& events() {
    static std::vector<std::string> seen;
    return seen;
}

// Stands in front of the driver's callback: notes operation 7 with whether
// OLE was still up, then lets the driver's callback run.
int recording_container(int operation, void* record) {
    const HRESULT again = OleInitialize(nullptr);  // S_FALSE while OLE is up
    // Each successful OleInitialize, S_FALSE included, needs its own OleUninitialize; otherwise
    // the probe itself would keep OLE up.
    if (SUCCEEDED(again)) OleUninitialize();
    events().push_back("op " + std::to_string(operation) + (again == S_FALSE ? " with OLE up" : " after OLE"));
    return wc_ole_event_callback(operation, record);
}

std::vector<std::pair<int, void*>>& notes() {
    static std::vector<std::pair<int, void*>> seen;
    return seen;
}

// Notes the dropped-files operation before passing it on; every operation still reaches the
// driver's entry, whose answer is returned.
int recording_entry(int op, int arg, void* data) {
    if (op == PI_NOTE_FILES_DROPPED) notes().emplace_back(arg, data);
    return wc_driver_entry(op, arg, data);
}

class OleWithDriver : public ::testing::Test {
protected:
    void SetUp() override {
        mswin_test_fresh();
        ASSERT_EQ(mswin_test_start(), 0);
        // The lists outlive a test, so what an earlier one recorded must go before the counts are
        // checked.
        events().clear();
        notes().clear();
    }
    void TearDown() override { mswin_test_forget(); }
};

TEST_F(OleWithDriver, OleStartsWithTheDriverAndItsShutDownFreesThenFlushesBeforeOleEnds) {
    EXPECT_NE(mw_context().flags & MW_OLE_STARTED, 0u);
    EXPECT_EQ(com_container_hook(), &wc_ole_event_callback);
    HWND target = CreateWindowExA(0, "static", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, mw_context().frame, nullptr,
                                  nullptr, nullptr);
    EXPECT_EQ(wc_drop_target_register(target), S_OK);
    HGLOBAL text = block_of("kept");
    ASSERT_EQ(wc_ole_clipboard_set(text, nullptr, nullptr), 0);
    // Replaced only after the check that the driver installed its own callback, and before the
    // shutdown whose operation is to be recorded.
    com_container_hook_set(recording_container);
    com_shutdown();
    EXPECT_EQ(events(), std::vector<std::string>{"op 7 with OLE up"});
    EXPECT_EQ(com_driver_hook_installed(), nullptr);
    EXPECT_EQ(wc_drop_target_register(target), DRAGDROP_E_ALREADYREGISTERED);  // a new target, the window still named
    wc_drop_target_free();
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Text still here after OLE has ended shows that the shutdown flushed it to the clipboard. The
    // handle stays the clipboard's, so it is unlocked but not freed.
    HANDLE kept = GetClipboardData(CF_TEXT);
    ASSERT_NE(kept, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(kept)), "kept");
    GlobalUnlock(kept);
    CloseClipboard();
}

TEST_F(OleWithDriver, FilesDroppedOnTheFrameReachTheLayersHook) {
    pi_set_driver_callback(recording_entry);
    winsys::Script script;
    script.drop_files(mw_context().frame, {"a.txt", "b.txt"});
    ASSERT_TRUE(winsys::run_script(script));
    // One note for the whole drop: both files travel in a single drop handle, and index 0xFFFFFFFF
    // asks it for their number.
    ASSERT_EQ(notes().size(), 1u);
    auto* drop = static_cast<HDROP>(notes()[0].second);
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 2u);
}

}  // namespace
