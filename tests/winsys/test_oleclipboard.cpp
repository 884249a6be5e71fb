// The OLE clipboard: a data object offered through OleSetClipboard, read back
// through the plain clipboard and OleGetClipboard, flushed; and a plain
// clipboard read through OleGetClipboard.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/comtest.h"
#include "support/winsys_harness.h"

namespace {

// Moves text between a COM data object, the OLE clipboard and the plain clipboard, and checks who
// holds the object at each stage. TextObject answers requests with new global memory blocks, which
// the helpers read back as strings through either clipboard interface. The objects live on the
// test's stack, so the clipboard has to drop its reference before the test ends; the reference
// counts check this. OLE must be started before any of these calls, which the fixture does for
// each test.
HGLOBAL text_block(const std::string& text) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    return block;
}

std::string block_text(HGLOBAL block) {
    const char* p = static_cast<const char*>(GlobalLock(block));
    std::string s = p != nullptr ? std::string(p, strnlen(p, GlobalSize(block))) : "<none>";
    GlobalUnlock(block);
    return s;
}

// A data object with text and a link, counting its references.
class TextObject final : public CountedObject<IDataObject, IID_IDataObject> {
public:
    explicit TextObject(UINT link) : link_(link) {}
    HRESULT GetData(FORMATETC* f, STGMEDIUM* m) override {
        if (QueryGetData(f) != S_OK) return DV_E_FORMATETC;
        m->tymed = TYMED_HGLOBAL;
        // QueryGetData has already turned other formats away, so whatever is not CF_TEXT here is
        // the link.
        m->hGlobal = text_block(f->cfFormat == CF_TEXT ? "copied text" : "app|topic|item");
        // With no release object set, ownership of the block passes to the receiver, whose
        // ReleaseStgMedium frees it.
        m->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT QueryGetData(FORMATETC* f) override {
        // tymed is a set of bits, so a request naming several media passes as long as global
        // memory is among them. Aspect and index are not looked at.
        return (f->cfFormat == CF_TEXT || f->cfFormat == link_) && (f->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC** out) override {
        *out = new Formats({{static_cast<CLIPFORMAT>(CF_TEXT), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL},
                            {static_cast<CLIPFORMAT>(link_), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}});
        return S_OK;
    }
    HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT DUnadvise(DWORD) override { return OLE_E_NOCONNECTION; }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    // Lives on the heap and starts with one reference, which belongs to the caller of
    // EnumFormatEtc; the last Release deletes it.
    class Formats final : public IEnumFORMATETC {
    public:
        explicit Formats(std::vector<FORMATETC> f) : list(std::move(f)) {}
        HRESULT QueryInterface(REFIID, void** out) override {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        ULONG AddRef() override { return ++refs; }
        ULONG Release() override {
            const ULONG left = --refs;
            if (left == 0) delete this;
            return left;
        }
        // Copies what is left, up to n, and reports S_FALSE if that is less than asked. With two
        // formats read one at a time, the calls return S_OK, S_OK and then S_FALSE with a count of
        // 0.
        HRESULT Next(ULONG n, FORMATETC* out, ULONG* got) override {
            ULONG k = 0;
            while (k < n && at < list.size()) out[k++] = list[at++];
            if (got != nullptr) *got = k;
            return k == n ? S_OK : S_FALSE;
        }
        HRESULT Skip(ULONG n) override {
            at += n;
            return S_OK;
        }
        HRESULT Reset() override {
            at = 0;
            return S_OK;
        }
        HRESULT Clone(IEnumFORMATETC**) override { return E_NOTIMPL; }
        std::vector<FORMATETC> list;
        size_t at = 0;
        ULONG refs = 1;
    };
    UINT link_;
};

std::vector<UINT> enumerate(IDataObject* data) {
    std::vector<UINT> out;
    IEnumFORMATETC* e = nullptr;
    EXPECT_EQ(data->EnumFormatEtc(DATADIR_GET, &e), S_OK);
    FORMATETC f{};
    ULONG got = 0;
    while (e->Next(1, &f, &got) == S_OK) out.push_back(f.cfFormat);
    e->Release();
    return out;
}

// The text is copied out before the medium is released, since the release frees the block. Any
// refusal by the object gives "<failed>".
std::string get_text(IDataObject* data, UINT format) {
    FORMATETC f{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m{};
    if (data->GetData(&f, &m) != S_OK) return "<failed>";
    std::string s = block_text(m.hGlobal);
    ReleaseStgMedium(&m);
    return s;
}

// The handle still belongs to the clipboard, so it is not freed here, and its text has to be
// copied before the clipboard is closed.
std::string plain_text() {
    if (!OpenClipboard(nullptr)) return "<closed>";
    HANDLE h = GetClipboardData(CF_TEXT);
    std::string s = h != nullptr ? block_text(h) : "<none>";
    CloseClipboard();
    return s;
}

class OleClipboard : public ::testing::Test {
protected:
    void SetUp() override {
        winsys_test_reset();
        // S_OK, not S_FALSE, means that this is the first start, so no earlier test has left OLE
        // running.
        ASSERT_EQ(OleInitialize(nullptr), S_OK);
        link = RegisterClipboardFormatA("Link");
    }
    void TearDown() override { OleUninitialize(); }
    UINT link = 0;
};

TEST_F(OleClipboard, OfferedObjectReadsBackAndSurvivesTheFlush) {
    TextObject object(link);
    ASSERT_EQ(OleSetClipboard(&object), S_OK);
    // One reference is the test's own, the other the clipboard's.
    EXPECT_EQ(object.refs, 2u);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_TRUE(IsClipboardFormatAvailable(link));
    EXPECT_EQ(OleIsCurrentClipboard(&object), S_OK);

    IDataObject* got = nullptr;
    ASSERT_EQ(OleGetClipboard(&got), S_OK);
    EXPECT_EQ(enumerate(got), (std::vector<UINT>{CF_TEXT, link}));
    EXPECT_EQ(get_text(got, CF_TEXT), "copied text");
    got->Release();
    EXPECT_EQ(plain_text(), "copied text");

    ASSERT_EQ(OleFlushClipboard(), S_OK);
    EXPECT_EQ(object.refs, 1u) << "the flush releases the object";
    EXPECT_EQ(OleIsCurrentClipboard(&object), S_FALSE);
    EXPECT_EQ(plain_text(), "copied text");
    ASSERT_EQ(OleGetClipboard(&got), S_OK);
    // The object is already released here, so the flush must have rendered the link as well as the
    // text.
    EXPECT_EQ(get_text(got, link), "app|topic|item");
    got->Release();
}

TEST_F(OleClipboard, PlainClipboardSeenThroughOle) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // On success the clipboard takes over the block, so the test must not free it.
    SetClipboardData(CF_TEXT, text_block("plain"));
    CloseClipboard();
    IDataObject* got = nullptr;
    ASSERT_EQ(OleGetClipboard(&got), S_OK);
    struct Case {
        const char* what;
        UINT format;
        DWORD aspect;
        HRESULT want;
    };
    // The last two cases tell the errors apart: a format that is absent, and one that is present
    // but not in the aspect asked for.
    const Case cases[] = {
        {"text", CF_TEXT, DVASPECT_CONTENT, S_OK},
        {"a format it lacks", link, DVASPECT_CONTENT, DV_E_FORMATETC},
        {"another aspect", CF_TEXT, DVASPECT_ICON, DV_E_DVASPECT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FORMATETC f{static_cast<CLIPFORMAT>(c.format), nullptr, c.aspect, -1, TYMED_HGLOBAL};
        EXPECT_EQ(got->QueryGetData(&f), c.want);
    }
    EXPECT_EQ(enumerate(got), (std::vector<UINT>{CF_TEXT}));
    EXPECT_EQ(get_text(got, CF_TEXT), "plain");
    EXPECT_EQ(get_text(got, link), "<failed>");
    got->Release();
}

TEST_F(OleClipboard, AnotherOwnerEndsTheObjectsTurn) {
    TextObject object(link);
    ASSERT_EQ(OleSetClipboard(&object), S_OK);
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Emptying the clipboard ends the object's turn, and its reference has to be dropped without a
    // call to OLE.
    EmptyClipboard();
    SetClipboardData(CF_TEXT, text_block("newer"));
    CloseClipboard();
    EXPECT_EQ(OleIsCurrentClipboard(&object), S_FALSE);
    EXPECT_EQ(object.refs, 1u);
    IDataObject* got = nullptr;
    ASSERT_EQ(OleGetClipboard(&got), S_OK);
    EXPECT_EQ(get_text(got, CF_TEXT), "newer");
    got->Release();

    ASSERT_EQ(OleSetClipboard(&object), S_OK);
    // Offering null clears the clipboard instead of flushing it: the reference goes, and no text
    // stays behind.
    ASSERT_EQ(OleSetClipboard(nullptr), S_OK);
    EXPECT_EQ(object.refs, 1u);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

TEST_F(OleClipboard, LastUninitializeFlushes) {
    TextObject object(link);
    // S_FALSE marks a second start on the same thread. It still counts, so two calls to
    // OleUninitialize are needed before OLE really stops.
    ASSERT_EQ(OleInitialize(nullptr), S_FALSE);
    ASSERT_EQ(OleSetClipboard(&object), S_OK);
    OleUninitialize();
    EXPECT_EQ(object.refs, 2u) << "OLE is still started once";
    OleUninitialize();
    EXPECT_EQ(object.refs, 1u);
    EXPECT_EQ(plain_text(), "copied text");
    // Starts OLE once more so that the call in TearDown has its pair.
    ASSERT_EQ(OleInitialize(nullptr), S_OK);
}

}  // namespace
