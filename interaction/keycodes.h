// The key routing table and the logical-key map.
//
// The routing table has one byte per key 0..324: bit 0 process the key locally
// (KEY_PROCESS), bit 1 return it to the caller of sm_input (KEY_RETURN), bits 2-7
// movement options handed to the field-movement functions (VF_ROUTE). The
// logical-key map has one 16-bit entry per logical key 256..324: the key that the
// logical key stands for, itself by default. Both exist twice: a base copy,
// built by key_tables_init, and a working copy that the input loop reads and
// sm_keyoption changes. The exported functions are in sm_keys.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sm_keys.h"

constexpr int KEY_ROUTE_COUNT = 325;        // keys 0..324
constexpr int LOGICAL_KEY_FIRST = 256;      // CLWIN
constexpr int LOGICAL_KEY_LAST = 324;       // SLALL
constexpr int LOGICAL_KEY_COUNT = 69;
constexpr int KEY_VIDEO_CHAR_TABLE_SIZE = 512;  // two bytes per character 0..255

// One routing byte per key 0..324.
struct KeyRouteTable {
    uint8_t route[KEY_ROUTE_COUNT];
};

// One entry per logical key 256..324.
struct LogicalKeyMap {
    uint16_t key[LOGICAL_KEY_COUNT];
};

// Gives the key tables the video file's character table (two bytes per character
// code 0..255; a character is processed when the second byte of its pair is
// non-zero), copied; a null table or one of another size removes it. Takes effect
// at the next key_tables_init.
void key_char_table_set(const uint8_t* table, size_t size);

// Builds both tables, base and working copies, from their defaults, freeing the
// tables built before. 0, or -6 when memory runs out.
int key_tables_init();

// Frees the base copies of both tables.
void key_tables_free();

// Installs a new working routing table copied from the base table. The caller
// keeps the previous working table (key_route_table_current) and puts it back
// later with key_route_table_install. 0, or -1 when memory runs out or there is
// no base table.
int key_route_table_fresh();

// Frees the working routing table and clears it.
void key_route_table_drop();

// The working routing table (null before key_tables_init or after a drop).
KeyRouteTable* key_route_table_current();
// Installs a working routing table the caller kept; the table currently installed
// is not freed (its owner keeps it).
void key_route_table_install(KeyRouteTable* table);

// The working logical-key map, and installing one a caller kept (the
// character-mode menus save and restore it around their own key loop).
LogicalKeyMap* key_logical_map_current();
void key_logical_map_install(LogicalKeyMap* map);

// The routing byte of key 0..324 in the working table; -1 for another key or
// when there is no working table.
int key_route_get(int key);

// The key that logical key 256..324 stands for; any other key is returned as it is.
int key_logical_map_get(int key);

// True while the key filter is active: its switch is on and a key playback,
// key recording or playback-check function is installed.
bool key_filter_active();
