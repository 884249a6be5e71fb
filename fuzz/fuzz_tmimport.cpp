// Fuzz target: any byte stream imported as transaction state into a started
// transaction on a screen of two table views (cust: cust_id, name; ord:
// arrays of five order_id, qty) joined by a link, as the screen builder of
// the tests makes it. The import must fail cleanly on a damaged stream and
// never read past what the reader hands over.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "screens/screenrec.h"
#include "sm_tm.h"
#include "support/screenbuilder.h"
#include "tm/tm.h"

namespace {

struct Source {
    const uint8_t* data;
    size_t size;
    size_t at;
};

int from_source(void* context, char* buffer, int count) {
    auto* s = static_cast<Source*>(context);
    const size_t n = std::min(static_cast<size_t>(count), s->size - s->at);
    std::memcpy(buffer, s->data + s->at, n);
    s->at += n;
    return static_cast<int>(n);
}

// The screen and its transaction, made once for the process.
bool prepare() {
    static ost_test::StackedScreens screens;
    ost_test::ScreenBuilder b("orders", 24, 80);
    b.field("cust_id", 1, 10, 8).tm(DM_COLUMN, "cust_id").tm(DM_INSELECT, "Y").tm(DM_INWHERE, "Y");
    b.field("name", 2, 10, 20).tm(DM_COLUMN, "name").tm(DM_INSELECT, "Y").tm(DM_INUPDATE, "Y");
    b.field("order_id", 4, 10, 6).array(5).tm(DM_COLUMN, "order_id").tm(DM_INSELECT, "Y").tm(DM_ININSERT, "Y");
    b.field("qty", 4, 20, 4).array(5).tm(DM_COLUMN, "qty").tm(DM_INSELECT, "Y").tm(DM_INUPDATE, "Y");
    b.link("l1", 20, 1).tm(DM_PTABLE, "cust").tm(DM_CHTABLE, "ord").tm(DM_LTYPE, "seq").tm(DM_RELATIONS,
                                                                                          "cust_id cust_id join");
    b.table_view("cust", {1, 2}).tm(DM_TBLNAME, "customers").tm(DM_PKEY, "cust_id").tm(DM_UPDATABLE, "Y");
    b.table_view("ord", {3, 8}).tm(DM_TBLNAME, "orders").tm(DM_PKEY, "order_id").tm(DM_UPDATABLE, "Y");
    screens.push(b.build());
    return sm_tm_command("START t1") == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = prepare();
    if (!ready) return 0;
    Source source{data, size, 0};
    sm_tm_import_data(&source, from_source);
    return 0;
}
