// The fixture report every page-description driver is run with: two pages,
// each with a page header (a bold title, the page number right-aligned and a
// picture), a rule under it, groups with underlined headers, detail lines
// with right-aligned amounts, group footers inside boxes, and a page footer.
// The items reach the device as the output stream hands them over: text
// items are prepared (driver operation 7) before they are output, and every
// band ends at its position.
#pragma once

#include <string>
#include <vector>

#include "report/rwdevice.h"
#include "report/rwpicread.h"
#include "report/rwpicture.h"
#include "report/rwservice.h"
#include "rw_output_support.h"
#include "support/picture_files.h"

namespace rw_test {

constexpr int kFixtureBold = 0x1;
constexpr int kFixtureUnderline = 0x10;

// The fixture's picture: 4 by 3 pixels of four colours, parsed from its
// text picture as the report writer loads pictures.
inline RwPicture* fixture_picture() {
    TextPixmap pixmap;
    pixmap.texts = {"4 3 4 1", "  c #ffffff", "! c #d02020", "\" c #2040c0", "# c #20a040", " !\"#", "#\"! ", "!!\"\""};
    RwPicture* picture = nullptr;
    pixmap_parse(pixmap, &picture);
    return picture;
}

inline OutputItem picture_item(const char* name, RwPicture* picture, int x, int width, int height) {
    auto* payload = static_cast<RwPicturePayload*>(rw_alloc(sizeof(RwPicturePayload)));
    payload->name = rw_strndup(name, -1);
    payload->picture = picture;
    OutputItem item{};
    item.flags = RW_ITEM_PICTURE;
    item.x = x;
    item.width = width;
    item.height = height;
    item.hscale = 144;
    item.vscale = 240;
    item.payload = payload;
    return item;
}

// A text prepared and output as the output stream does it.
inline void emit_text(RwHandle device, const char* text, int x, int flags, int placement = RW_PLACE_AS_IS,
                      const char* font = "Courier", int width = -1) {
    OutputItem item = text_item(text, x, flags, font, width);
    item.placement = placement;
    rw_device_prepare_item(device, &item);
    EXPECT_EQ(rw_device_emit_item(device, &item, nullptr), 0);
    rw_item_free(&item);
}

struct FixtureGroup {
    const char* region;
    std::vector<std::pair<const char*, const char*>> rows;   // city, amount
    const char* total;
};

inline void write_fixture_report(RwHandle device) {
    RwDevice* d = rw_device_get(device);
    rw_page_settings_to_twips(&d->page, 144, 240);   // as the output stream does
    const std::vector<std::vector<FixtureGroup>> pages = {
        {{"North", {{"Bergen", "120.00"}, {"Oslo", "75.50"}}, "195.50"},
         {"South", {{"Arendal", "12.25"}}, "12.25"}},
        {{"West", {{"Stavanger", "300.00"}, {"Haugesund", "(40.00)"}, {"Odda", "a\\b"}}, "260.00"}},
    };
    int page_number = 0;
    for (const auto& groups : pages) {
        ++page_number;
        int position = 0;
        const auto band = [&](int lines) {
            position += 240 * lines;
            end_band(device, position);
        };
        // Page header: title, page number and the picture, then a rule.
        emit_text(device, "Sales by region", 0, kFixtureBold);
        const std::string page = "Page " + std::to_string(page_number);
        emit_text(device, page.c_str(), 3000, 0, RW_PLACE_RIGHT, "Courier", 1000);
        emit(device, picture_item("logo.gif", fixture_picture(), 4200, 400, 200));
        band(2);
        emit(device, box_item(3, 0, 4600));
        band(1);
        for (const FixtureGroup& g : groups) {
            const std::string header = std::string("Region ") + g.region;
            emit_text(device, header.c_str(), 0, kFixtureBold | kFixtureUnderline);
            band(1);
            for (const auto& row : g.rows) {
                emit_text(device, row.first, 200, 0, RW_PLACE_AS_IS, "Times Roman");
                emit_text(device, row.second, 2000, 0, RW_PLACE_RIGHT, "Courier", 1200);
                band(1);
            }
            // The group footer inside a box: top corners, sides, bottom corners.
            emit(device, box_item(7, 100, 1600));
            emit(device, box_item(6, 1700, 1600));
            band(1);
            const std::string footer = std::string("Total ") + g.region;
            emit_text(device, footer.c_str(), 200, kFixtureBold);
            emit_text(device, g.total, 2000, kFixtureBold, RW_PLACE_RIGHT, "Courier", 1200);
            OutputItem left = box_item(4, 100, 0);
            emit(device, left);
            OutputItem right = box_item(4, 3300, 0);
            emit(device, right);
            band(1);
            emit(device, box_item(9, 100, 1600));
            emit(device, box_item(8, 1700, 1600));
            band(1);
        }
        // Page footer, on the page's last line.
        position = rw_page_length(&d->page) - d->page.top - d->page.bottom - 240;
        end_band(device, position);
        emit_text(device, "Fixture report, confidential", 0, kFixtureUnderline, RW_PLACE_CENTRE, "Courier", 4600);
        band(1);
        if (page_number < static_cast<int>(pages.size())) rw_device_end_page(device);
    }
}

}  // namespace rw_test
