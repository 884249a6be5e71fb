// Web data and the HTML driver.
//
// Web data is what an item or a page carries for the web: links, event
// handlers, markup and attribute texts by property number, and script
// lines. It travels with output items and page settings (their web_data
// word) and through report metafiles as record 9: entries {i16 key, i16
// length k, k bytes}, the name-value pairs first, then one entry of key
// RW_WEB_JAVASCRIPT per script line.
//
// The "html" driver writes a report as one HTML document: each page is a
// table laid on the report's character grid (one column per cell, one row per
// line) after a navigation bar, and a page index follows the last page.
// Pictures become JPEG side files next to the document; the navigation
// images in use are copied there from the application's libraries at close.
//
// One thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "report/rwhandle.h"

// Property numbers of the web vocabulary.
enum RwWebProperty : int {
    RW_WEB_BG_COLOR_NUM = 15,
    RW_WEB_HEIGHT = 76,
    RW_WEB_WIDTH = 77,
    RW_WEB_LABEL = 303,
    RW_WEB_HORIZ_ANCHOR = 3090,
    RW_WEB_VERTICAL_ANCHOR = 3091,
    RW_WEB_LINK = 9217,
    RW_WEB_ON_CLICK = 9221,
    RW_WEB_ON_LOAD = 9223,
    RW_WEB_ON_MOUSE_OVER = 9224,
    RW_WEB_ON_UNLOAD = 9227,
    RW_WEB_PREFIX_MARKUP = 9228,
    RW_WEB_ATTRIBUTES = 9229,
    RW_WEB_SUFFIX_MARKUP = 9230,
    RW_WEB_HEAD_MARKUP = 9231,
    RW_WEB_BODY_ATTRIBUTES = 9232,
    RW_WEB_IMAGE_MAP = 9234,
    RW_WEB_JAVASCRIPT = 9236,
    RW_WEB_LINK_ATTRIBUTES = 9237,
};

struct WebData {
    std::vector<std::pair<int, std::string>> pairs;
    std::vector<std::string> scripts;
};

// A new empty record (freed with webdata_free).
WebData* webdata_new();
void webdata_free(WebData* data);
// The text of the first pair with that number, or null.
const char* webdata_find(const WebData* data, int property);
// The script lines (an empty list for null).
const std::vector<std::string>& webdata_scripts(const WebData* data);
// The data of a metafile web data record: the pairs, then the script lines.
// Entries that would take the record past the longest a record holds
// (32767 bytes) are left out.
std::vector<uint8_t> webdata_record(const WebData* data);
// Writes the record's data to the stream: the bytes written, -1 on a short
// write.
long webdata_write(std::FILE* stream, const WebData* data);
// The web data of a record's data; null when an entry runs past its end.
WebData* webdata_read(const uint8_t* bytes, size_t size);

// The navigation images, by index: file name and alternative text.
constexpr int RW_WEB_IMAGES = 7;
const char* html_image_file(int index);

// The "html" driver.
int rw_html_driver(RwHandle device, int op, void* arg);
