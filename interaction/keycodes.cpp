// The key routing table, the logical-key map and the key filter; see keycodes.h.
//
// Default routing bytes: characters come from the video file's character table
// when there is one (1 when the second byte of the character's pair is non-zero,
// else 0), otherwise 0 for NUL and 1 for every other character; space is then
// 0x15 in either case (processed, VF_GROUP, VF_OFFSCREEN). Logical keys take the
// constant table kLogicalRoutes.
#include "interaction/keycodes.h"

#include <array>
#include <cstring>

#include "foundation/alloc.h"
#include "foundation/install.h"

namespace {

constexpr uint8_t kReturnOnly = KEY_RETURN;
constexpr uint8_t kProcessOnly = KEY_PROCESS;
constexpr uint8_t kProcessReturn = KEY_PROCESS | KEY_RETURN;
constexpr uint8_t kSpaceRoute = 0x15;      // process, VF_GROUP, VF_OFFSCREEN
constexpr uint8_t kTabRoute = 0x81;        // process, VF_WWRAP_1FIELD
constexpr uint8_t kVerticalRoute = 0x11;   // process, VF_OFFSCREEN

// Builds the table at compile time. Every key starts as processed locally and the calls below
// override the exceptions, so a key code outside 256..324 would index past the array and stop the
// build.
constexpr std::array<uint8_t, LOGICAL_KEY_COUNT> make_logical_routes() {
    std::array<uint8_t, LOGICAL_KEY_COUNT> r{};
    for (auto& b : r) b = kProcessOnly;
    auto set = [&r](int key, uint8_t value) { r[static_cast<size_t>(key - LOGICAL_KEY_FIRST)] = value; };
    set(CLWIN, kReturnOnly);
    set(CLAPP, kReturnOnly);
    set(EXIT, kProcessReturn);
    set(XMIT, kProcessReturn);
    set(MNBR, kProcessReturn);
    set(MDBL, kProcessReturn);
    set(BKSP, kSpaceRoute);
    set(TAB, kTabRoute);
    set(BACK, kTabRoute);
    for (int key : {NL, CLR, SPGU, SPGD, DARR, UARR}) set(key, kVerticalRoute);
    for (int key = EXTD; key <= SLALL; ++key) set(key, kVerticalRoute);
    set(304, 0);  // the logical code without a name
    return r;
}

constexpr std::array<uint8_t, LOGICAL_KEY_COUNT> kLogicalRoutes = make_logical_routes();

// A private copy of the character pairs, meaningful only while have_video_chars is true.
std::array<uint8_t, KEY_VIDEO_CHAR_TABLE_SIZE> video_chars{};
bool have_video_chars = false;

KeyRouteTable* base_routes = nullptr;
KeyRouteTable* working_routes = nullptr;
LogicalKeyMap* base_map = nullptr;
LogicalKeyMap* working_map = nullptr;

// The switch is what the caller asked for; filter_active is the answer worked out from it and the
// installed hooks.
int filter_switch = 1;
bool filter_active = false;

template <typename T>
T* new_table() {
    return static_cast<T*>(mem_zalloc(sizeof(T)));
}

// Takes the pointer by reference and clears it, so the null tests elsewhere see that the table is
// gone.
template <typename T>
void free_table(T*& table) {
    sm_ffree(table);
    table = nullptr;
}

void fill_default_routes(KeyRouteTable& table) {
    for (int c = 0; c < 256; ++c) {
        uint8_t route = c == 0 ? 0 : kProcessOnly;
        // The second byte of character c's pair decides: for 'A' (65) that is index 131. With a
        // video table this also replaces the fixed rule for NUL.
        if (have_video_chars) route = video_chars[static_cast<size_t>(2 * c + 1)] != 0 ? kProcessOnly : 0;
        table.route[c] = route;
    }
    // Has to follow the loop, which gives space a plain route like any other character.
    table.route[static_cast<unsigned char>(' ')] = kSpaceRoute;
    for (int k = 0; k < LOGICAL_KEY_COUNT; ++k)
        table.route[LOGICAL_KEY_FIRST + k] = kLogicalRoutes[static_cast<size_t>(k)];
}

// Each logical key stands for itself until sm_keyoption changes its entry.
void fill_identity_map(LogicalKeyMap& map) {
    for (int k = 0; k < LOGICAL_KEY_COUNT; ++k) map.key[k] = static_cast<uint16_t>(LOGICAL_KEY_FIRST + k);
}

}  // namespace

void key_char_table_set(const uint8_t* table, size_t size) {
    // A table of the wrong size only switches the flag off; bytes copied earlier stay in
    // video_chars but are no longer read.
    have_video_chars = table != nullptr && size == KEY_VIDEO_CHAR_TABLE_SIZE;
    if (have_video_chars) std::memcpy(video_chars.data(), table, KEY_VIDEO_CHAR_TABLE_SIZE);
}

int key_tables_init() {
    free_table(base_routes);
    free_table(working_routes);
    free_table(base_map);
    free_table(working_map);
    base_routes = new_table<KeyRouteTable>();
    working_routes = new_table<KeyRouteTable>();
    base_map = new_table<LogicalKeyMap>();
    working_map = new_table<LogicalKeyMap>();
    // All four tables exist or none does. After a failure the pointers are null, so key_route_get
    // answers -1 and key_logical_map_get returns its key unchanged.
    if (base_routes == nullptr || working_routes == nullptr || base_map == nullptr || working_map == nullptr) {
        free_table(base_routes);
        free_table(working_routes);
        free_table(base_map);
        free_table(working_map);
        return -6;
    }
    fill_default_routes(*base_routes);
    *working_routes = *base_routes;
    fill_identity_map(*base_map);
    *working_map = *base_map;
    return 0;
}

void key_tables_free() {
    // The working copies stay installed, so lookups go on answering, while key_route_table_fresh
    // returns -1 until the tables are built again.
    free_table(base_routes);
    free_table(base_map);
}

int key_route_table_fresh() {
    if (base_routes == nullptr) return -1;
    KeyRouteTable* fresh = new_table<KeyRouteTable>();
    if (fresh == nullptr) return -1;
    *fresh = *base_routes;
    // The table installed before is not freed here, so a caller must fetch it first with
    // key_route_table_current or lose the only pointer to it.
    working_routes = fresh;
    return 0;
}

void key_route_table_drop() { free_table(working_routes); }

KeyRouteTable* key_route_table_current() { return working_routes; }

void key_route_table_install(KeyRouteTable* table) { working_routes = table; }

LogicalKeyMap* key_logical_map_current() { return working_map; }

void key_logical_map_install(LogicalKeyMap* map) { working_map = map; }

int key_route_get(int key) {
    if (key < 0 || key >= KEY_ROUTE_COUNT || working_routes == nullptr) return -1;
    return working_routes->route[key];
}

int key_logical_map_get(int key) {
    // With no map installed a logical key stands for itself, the same answer as the default map
    // gives.
    if (key < LOGICAL_KEY_FIRST || key > LOGICAL_KEY_LAST || working_map == nullptr) return key;
    return working_map->key[key - LOGICAL_KEY_FIRST];
}

// Returns the previous setting so that a caller can put it back later, or -1 for a bad key, an
// unknown mode or a missing table. Only the working copies change.
extern "C" int sm_keyoption(int key, int mode, int value) {
    if (key < 0 || key >= KEY_ROUTE_COUNT || working_routes == nullptr) return -1;
    uint8_t& route = working_routes->route[key];
    switch (mode) {
        case KEY_ROUTING: {
            int previous = route & KEY_ROUTE_BITS;
            route = static_cast<uint8_t>((route & ~KEY_ROUTE_BITS) | (value & KEY_ROUTE_BITS));
            return previous;
        }
        case KEY_GROUP: {
            int previous = route & VF_ROUTE;
            // Replaces the movement options and keeps the process and return bits. For space,
            // whose default is 0x15, the previous value returned is 0x14.
            route = static_cast<uint8_t>((route & KEY_ROUTE_BITS) | (value & VF_ROUTE));
            return previous;
        }
        case KEY_XLATE: {
            // Only logical keys have a map entry; a character key would give a negative index.
            if (key < LOGICAL_KEY_FIRST || working_map == nullptr) return -1;
            uint16_t& entry = working_map->key[key - LOGICAL_KEY_FIRST];
            int previous = entry;
            entry = static_cast<uint16_t>(value);
            return previous;
        }
        default:
            return -1;
    }
}

extern "C" int sm_keyfilter(int on) {
    int previous = filter_switch;
    // A negative argument leaves the switch as it is and only works out the state again.
    if (on >= 0) filter_switch = on;
    // This is the one place that computes filter_active. After one of these three hooks is
    // installed or removed, the change shows only once sm_keyfilter is called, for which a
    // negative argument is enough.
    filter_active = filter_switch != 0 &&
                    (inst_hook_get(IK_KEY_PLAYBACK) != nullptr || inst_hook_get(IK_KEY_RECORD) != nullptr ||
                     inst_hook_get(IK_PLAYBACK_CHECK) != nullptr);
    return previous;
}

bool key_filter_active() { return filter_active; }
