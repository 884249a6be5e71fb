// The recording fake driver; see fakepidriver.h.
#include "support/fakepidriver.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>

#include "pi/piglobals.h"
#include "sm_alloc.h"

namespace ost_test {

namespace {

// Fake that entry() forwards to. It is a plain pointer without ownership: the constructor sets it
// and the destructor clears it, so it never outlives the object it points at.
FakePiDriver* g_current = nullptr;

// Widens a pointer to a signed 64-bit number, so that handles and pointers can stand beside
// ordinary integers in a call's values.
int64_t word(const void* p) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(p)); }

// A null text is logged as an empty one, because building a std::string from a null pointer is
// undefined. The log therefore cannot tell the two apart.
void add_text(FakePiCall& c, const char* text) { c.texts.emplace_back(text != nullptr ? text : ""); }

// Operations whose data decode() reads as a PiPointRecord. The cast rests on this list alone, so
// an operation may be added only if its callers pass that record.
bool is_point_op(int op) {
    switch (op) {
    case PI_OP_FORM_POSITION: case PI_OP_FORM_SCROLL_OFFSETS: case PI_OP_DISPLAY_ORIGIN:
    case PI_OP_FORM_MOVE: case PI_OP_FORM_SCROLL: case PI_OP_WIDGET_POSITION: case PI_OP_WIDGET_MOVE:
    case PI_OP_LABEL_POSITION: case PI_OP_LABEL_MOVE: case PI_OP_FRAMEBOX_OFFSET:
        return true;
    default:
        return false;
    }
}

// The same for PiSizeRecord. An operation belongs in one of the two lists at most, since decode()
// tries the point list first.
bool is_size_op(int op) {
    switch (op) {
    case PI_OP_FORM_CELL_SIZE: case PI_OP_FORM_OUTER_SIZE: case PI_OP_FORM_CONTENT_SIZE:
    case PI_OP_FORM_CLIENT_SIZE: case PI_OP_FORM_CONTENT_SIZE_SET: case PI_OP_FORM_CLIENT_SIZE_SET:
    case PI_OP_WIDGET_SIZE: case PI_OP_LABEL_SIZE: case PI_OP_TEXT_EXTENT:
        return true;
    default:
        return false;
    }
}

}  // namespace

// The old entry has to be read before the new one is set; otherwise previous_ would hold entry()
// itself and the destructor would put back the wrong driver.
FakePiDriver::FakePiDriver() {
    previous_ = pi_driver_callback();
    g_current = this;
    pi_set_driver_callback(&FakePiDriver::entry);
}

FakePiDriver::~FakePiDriver() {
    if (g_current == this) g_current = nullptr;
    pi_set_driver_callback(previous_);
}

FakePiDriver* FakePiDriver::current() { return g_current; }

// Static because the driver callback is a plain function pointer. With no fake alive it answers 0.
int FakePiDriver::entry(int op, int arg, void* data) {
    return g_current != nullptr ? g_current->call(op, arg, data) : 0;
}

// The deque matters: push_back leaves the existing strings where they are, so pointers handed out
// earlier stay valid. A vector would move them as it grows. Each call stores another copy, even of
// a text already kept.
char* FakePiDriver::keep_text(const std::string& text) {
    static std::deque<std::string> kept;
    kept.push_back(text);
    return kept.back().data();
}

// Bytes past PI_KEY_SEQUENCE_BYTES are dropped silently, and a shorter sequence is filled up with
// zeros by the value-initialised entry.
PiKeySequenceEntry FakePiDriver::key_entry(std::initializer_list<uint8_t> sequence, int key, const char* label) {
    PiKeySequenceEntry e{};
    size_t i = 0;
    for (uint8_t b : sequence) {
        if (i == PI_KEY_SEQUENCE_BYTES) break;
        e.sequence[i++] = b;
    }
    e.key = key;
    e.label = label;
    return e;
}

std::vector<int> FakePiDriver::ops() const {
    std::vector<int> out;
    for (const auto& c : calls_) out.push_back(c.op);
    return out;
}

// Keeps the order and the repeats of the log; an empty filter gives an empty result.
std::vector<int> FakePiDriver::ops(const std::vector<int>& only) const {
    std::vector<int> out;
    for (const auto& c : calls_)
        if (std::find(only.begin(), only.end(), c.op) != only.end()) out.push_back(c.op);
    return out;
}

// Returns copies, so the result survives clear_log(). The data pointer in a copy is still the
// caller's own and may be stale once the logged call has returned; read object, values and texts
// instead.
std::vector<FakePiCall> FakePiDriver::calls_of(int op) const {
    std::vector<FakePiCall> out;
    for (const auto& c : calls_)
        if (c.op == op) out.push_back(c);
    return out;
}

// Hands out a copy, so a wrapper can go on calling it after handle() has replaced the map's entry.
FakePiHandler FakePiDriver::handler(int op) const {
    auto it = handlers_.find(op);
    return it != handlers_.end() ? it->second : FakePiHandler{};
}

// Drops the handler and any scripted answer together, but leaves the decoder, so later calls are
// still logged in decoded form.
void FakePiDriver::forget(int op) {
    answers_.erase(op);
    handlers_.erase(op);
}

void FakePiDriver::decode(FakePiCall& c) const {
    // A registered decoder replaces the built-in reading, and it runs before the null check below,
    // so it has to cope with null data itself if its operation can be called that way.
    if (auto d = decoders_.find(c.op); d != decoders_.end()) {
        d->second(c);
        return;
    }
    if (c.data == nullptr) return;
    if (is_point_op(c.op)) {
        const auto* r = static_cast<const PiPointRecord*>(c.data);
        c.object = r->object;
        c.values = {r->x, r->y};
        return;
    }
    if (is_size_op(c.op)) {
        const auto* r = static_cast<const PiSizeRecord*>(c.data);
        c.object = r->object;
        c.values = {r->width, r->height};
        return;
    }
    switch (c.op) {
    case PI_OP_INIT: {
        const auto* r = static_cast<const PiSetupArgs*>(c.data);
        if (r->argc == nullptr || r->argv == nullptr) break;
        c.values = {*r->argc};
        // Copies argc texts into the log: an argc of 3 gives three entries, a null argument among
        // them becoming an empty one.
        for (int i = 0; i < *r->argc && *r->argv != nullptr; ++i) add_text(c, (*r->argv)[i]);
        break;
    }
    case PI_OP_ALIAS_OPEN:
    case PI_OP_ALIAS_CLOSE:
        // Decoding precedes serving, so for an open this is what the caller left in the handle,
        // not the reader it is about to get.
        c.values = {word(*static_cast<PiAliasHandle*>(c.data))};
        break;
    case PI_OP_ALIAS_NEXT:
        c.values = {word(static_cast<const PiAliasRead*>(c.data)->handle)};
        break;
    case PI_OP_ALIAS_FREE: {
        const auto* e = static_cast<const PiAliasEntry*>(c.data);
        add_text(c, e->name);
        add_text(c, e->value);
        break;
    }
    case PI_OP_KEY_TABLE:
    case PI_OP_KEY_TABLE_WRAP:
    case PI_OP_KEY_TABLE_OPTMENU:
        c.values = {static_cast<const PiKeyTableRequest*>(c.data)->reserved};
        break;
    case PI_OP_FRAME_TITLE:
        // The data is read as text for argument 1 only; for other arguments the pointer is not
        // followed.
        if (c.arg == 1) add_text(c, static_cast<const char*>(c.data));
        break;
    case PI_OP_TIMER_RUNNING:
        // The pointer value itself is the logged number; nothing is read through it.
        c.values = {word(c.data)};
        break;
    case PI_OP_TERMINAL_PASS: {
        const auto* t = static_cast<const PiTerminalCall*>(c.data);
        c.values = {t->arg, word(t->data)};
        break;
    }
    case PI_OP_RUN_PROGRAM:
    case PI_OP_COLOUR_CHECK:
        add_text(c, static_cast<const char*>(c.data));
        break;
    case PI_OP_GRAPH_RECT_SET:
    case PI_OP_FRAMEBOX_RECT_SET: {
        const auto* r = static_cast<const PiRectRecord*>(c.data);
        c.object = r->object;
        c.values = {r->x, r->y, r->width, r->height};
        break;
    }
    default:
        break;
    }
}

// Logs the call before answering it, so a handler that looks at the log finds its own call there,
// and what it writes into the record does not alter the decoded values.
int FakePiDriver::call(int op, int arg, void* data) {
    FakePiCall c{op, arg, data, nullptr, {}, {}};
    decode(c);
    calls_.push_back(std::move(c));
    if (auto h = handlers_.find(op); h != handlers_.end()) {
        // The handler may script the fake again; run a copy.
        FakePiHandler handler = h->second;
        return handler(arg, data);
    }
    // An answer of 0 counts as scripted too: it keeps the call from the pass-through entry and
    // from the test data.
    if (auto a = answers_.find(op); a != answers_.end()) return a->second;
    if (behind_ != nullptr) return behind_(op, arg, data);
    return serve(op, arg, data);
}

int FakePiDriver::serve(int op, int arg, void* data) {
    switch (op) {
    case PI_OP_ALIAS_OPEN: {
        auto* handle = static_cast<PiAliasHandle*>(data);
        // Uses find() so that a refused open does not add the kind. A kind present with an empty
        // list opens, and its first read then answers 1.
        if (handle == nullptr || aliases.find(arg) == aliases.end()) return 1;
        // Each reader is a separate heap object, because the handle is a bare pointer to it and
        // must survive growth of the vector.
        readers_.push_back(std::make_unique<AliasReader>(AliasReader{arg, 0}));
        *handle = readers_.back().get();
        return 0;
    }
    case PI_OP_ALIAS_NEXT: {
        auto* r = static_cast<PiAliasRead*>(data);
        if (r == nullptr || r->handle == nullptr) return 1;
        auto* reader = static_cast<AliasReader*>(r->handle);
        const auto& entries = aliases[reader->kind];
        // Answer 1 ends the reading: with two entries, the first two reads answer 0 and the third
        // 1. The list is looked up afresh on each read, so changes by the test are seen.
        if (reader->next >= entries.size()) return 1;
        const auto& e = entries[reader->next++];
        r->name = keep_text(e.first);
        r->value = keep_text(e.second);
        return 0;
    }
    case PI_OP_ALIAS_CLOSE: {
        auto* handle = static_cast<PiAliasHandle*>(data);
        // Only the caller's handle is reset; the reader itself stays in readers_ until the fake
        // goes.
        if (handle != nullptr) *handle = nullptr;
        return 0;
    }
    case PI_OP_COLOUR_TEXTS: {
        auto** texts = static_cast<char**>(data);
        if (texts == nullptr) return 0;
        // New blocks, as a driver hands them: the layer owns and frees them.
        for (int i = 0; i < arg && i < PI_COLOUR_TEXT_COUNT; ++i)
            texts[i] = sm_strdup(colour_texts[static_cast<size_t>(i)].c_str());
        return 0;
    }
    case PI_OP_DRIVER_OPTIONS: {
        auto* o = static_cast<PiDriverOptions*>(data);
        if (o == nullptr) return 0;
        o->flags = option_flags;
        o->move_threshold = move_threshold;
        o->editor_help_path = keep_text(editor_help_path);
        o->reserved = 0;
        return 0;
    }
    case PI_OP_KEY_TABLE:
    case PI_OP_KEY_TABLE_WRAP:
    case PI_OP_KEY_TABLE_OPTMENU: {
        auto* r = static_cast<PiKeyTableRequest*>(data);
        // The index relies on the three operation numbers being consecutive: 13, 14 and 15 give 0,
        // 1 and 2.
        auto& table = key_tables[static_cast<size_t>(op - PI_OP_KEY_TABLE)];
        if (r == nullptr || table.empty()) return 0;
        r->entries = table.data();
        // The result is the entry count, while the entries remain the fake's own: changing the
        // table may invalidate the pointer just handed out.
        return static_cast<int>(table.size());
    }
    default:
        return 0;
    }
}

}  // namespace ost_test
