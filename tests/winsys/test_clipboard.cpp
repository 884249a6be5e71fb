// The plain clipboard: open, fill, read and list; registered formats; a
// metafile picture read back and played.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/winsys_harness.h"

namespace {

// The reset before a test matters because the clipboard outlives a test body: the first test
// leaves CF_TEXT set, and the second expects that format to be unavailable at its start.
class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override { winsys_test_reset(); }
};

// Copies the text with its terminator into a movable block, so "copied" takes 7 bytes. The caller
// owns the block until SetClipboardData accepts it.
HGLOBAL text_block(const char* text) {
    const size_t n = std::strlen(text) + 1;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
    std::memcpy(GlobalLock(h), text, n);
    GlobalUnlock(h);
    return h;
}

TEST_F(ClipboardTest, TextSetWhileOpenReadsBackAndListsExactlyWhatWasSet) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr)) << "already open";
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_NE(SetClipboardData(CF_TEXT, text_block("copied")), nullptr);
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE, 64);
    // Success returns the very handle passed in. The 64 bytes stay unfilled because the test only
    // asks whether the format is listed.
    ASSERT_EQ(SetClipboardData(CF_DIB, dib), dib);
    ASSERT_TRUE(CloseClipboard());

    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_METAFILEPICT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_HDROP));
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr) << "reading needs the clipboard open";

    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE text = GetClipboardData(CF_TEXT);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(text)), "copied");
    GlobalUnlock(text);
    std::vector<UINT> formats;
    // Zero starts the walk, the format just returned asks for its successor, and zero ends it. The
    // result is in the order of setting: CF_TEXT, then CF_DIB.
    for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f)) formats.push_back(f);
    EXPECT_EQ(formats, (std::vector<UINT>{CF_TEXT, CF_DIB}));
    ASSERT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
}

TEST_F(ClipboardTest, SettingWithoutAnOpenClipboardFailsAndEmptyingFreesTheBlocks) {
    HGLOBAL block = text_block("x");
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), nullptr);
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    // A refused SetClipboardData leaves the block with the caller, so the test has to free it
    // here.
    GlobalFree(block);

    ASSERT_TRUE(OpenClipboard(nullptr));
    HGLOBAL kept = text_block("old");
    SetClipboardData(CF_TEXT, kept);
    ASSERT_TRUE(EmptyClipboard());
    // After the accepted set the clipboard owns the block. A size of 0 for the old handle is how
    // the test sees that emptying released it.
    EXPECT_EQ(GlobalSize(kept), 0u) << "the clipboard freed its block";
    EXPECT_EQ(EnumClipboardFormats(0), 0u);
    CloseClipboard();
}

TEST_F(ClipboardTest, RegisteredFormatIsOneValueFromC000WhateverTheCase) {
    const UINT link = RegisterClipboardFormatA("Link");
    EXPECT_GE(link, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormatA("link"), link);
    EXPECT_NE(RegisterClipboardFormatA("XLTABLE"), link);
    char name[16];
    // The count of 4 leaves out the terminator. The name comes back as first registered, "Link",
    // although "link" was registered after it.
    ASSERT_EQ(GetClipboardFormatNameA(link, name, sizeof name), 4);
    EXPECT_STREQ(name, "Link");

    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(link, text_block("app|topic|item"));
    CloseClipboard();
    EXPECT_TRUE(IsClipboardFormatAvailable(RegisterClipboardFormatA("LINK")));
}

TEST_F(ClipboardTest, MetafilePictureReadBackPlaysItsMetafile) {
    HDC meta = CreateMetaFileA(nullptr);
    ASSERT_NE(meta, nullptr);
    Rectangle(meta, 2, 3, 12, 13);
    HMETAFILE mf = CloseMetaFile(meta);
    ASSERT_NE(mf, nullptr);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
    METAFILEPICT pict{MM_ANISOTROPIC, 1000, 500, mf};
    std::memcpy(GlobalLock(block), &pict, sizeof pict);
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    ASSERT_EQ(SetClipboardData(CF_METAFILEPICT, block), block);
    CloseClipboard();

    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE got = GetClipboardData(CF_METAFILEPICT);
    ASSERT_NE(got, nullptr);
    METAFILEPICT read{};
    // The structure is copied out while the clipboard is open. The metafile handle inside still
    // belongs to the clipboard, so the test plays it but does not delete it.
    std::memcpy(&read, GlobalLock(got), sizeof read);
    GlobalUnlock(got);
    CloseClipboard();
    EXPECT_EQ(read.mm, MM_ANISOTROPIC);
    EXPECT_EQ(read.xExt, 1000);
    HDC canvas = winsys_canvas(20, 20, RGB(255, 255, 255));
    ASSERT_TRUE(PlayMetaFile(canvas, read.hMF));
    // The rectangle spans x 2 to 11 and y 3 to 12, since its right and bottom bounds are
    // exclusive. The point (2, 8) is therefore on the left edge, clear of the corners.
    EXPECT_EQ(GetPixel(canvas, 2, 8), RGB(0, 0, 0)) << "the rectangle's left edge, in the default black pen";
    DeleteDC(canvas);

    // Emptying deletes the metafile with its block.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    // GetObjectType gives 0 for a handle that no longer names an object.
    EXPECT_EQ(GetObjectType(mf), 0u);
}

}  // namespace
