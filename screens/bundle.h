// Bundles inside the runtime: the keep limit, the bundle error, the positional
// send and receive of the Zel statements, the report writer's batch receive and
// the token stream that saves and restores the whole list.
//
// The exported functions are in include/sm_bundle.h. One thread; the list, the
// keep limit and the bundle error are process-wide.
#pragma once

#include "sm_bundle.h"

// Message numbers kept in the bundle error (besides SM_MALLOC).
constexpr int SM_FNUM = 32776;
constexpr int SM_SEND_SYNTAX = 33058;
constexpr int SM_SEND_INVALID_BUNDLE = 33060;
constexpr int SM_RECEIVE_SYNTAX = 33061;
constexpr int SM_RECEIVE_ITEM_NUMBER = 33062;
constexpr int SM_RECEIVE_OVERFLOW = 33063;

// Most bytes one item's occurrence texts (with their terminators) may take.
constexpr int BND_ITEM_BYTES_MAX = 0x7fffff;
// The keep limit when none was set.
constexpr int BND_DEFAULT_KEEP = 10;

// The limit in force before (BND_DEFAULT_KEEP when none was set). A non-zero
// limit is stored and the list is cut at once to that many bundles; a negative
// one keeps every bundle. 0 only asks.
int bnd_keep_limit(int limit);
// The handlers of the application property max_bundles, for its row in the
// property vocabulary: the getter answers the keep limit in force; the setter
// refuses a value of 0 or less with PR_E_RANGE and otherwise sets the limit.
struct PropRequest;
int bnd_prop_max_bundles_get(PropRequest* request);
int bnd_prop_max_bundles_set(PropRequest* request);
// The message number of the last bundle failure; 0 after a success.
int bnd_last_error();

// Send and receive a statement text: 0, or the bundle error with the offset
// from text where the failure was found in *error_position (0 when none).
int bnd_send_at(const char* text, int* error_position);
int bnd_receive_at(const char* text, int* error_position);

// Batch receive: binds the targets of a receive text to the bundle's items
// without moving data (0, -2 memory, -1 otherwise, also for a missing bundle);
// each next call delivers at most the smallest target size of occurrences of
// every item into its target and answers the largest number delivered, 0 once
// the first item is used up, or a message number on failure (a bundle bound
// without KEEP is then freed).
int bnd_batch_bind(const char* text);
int bnd_batch_next(const char* name);

// The whole list as a stream of tokens, newest bundle first: name, item count,
// then per item its occurrence count, bytes used and each occurrence text.
// bnd_tokens_next(1) starts over; each call answers the next token (valid until
// the next call that starts over), null at the end.
const char* bnd_tokens_next(int restart);
// Takes the tokens back in the same order; restart marks the first token of a
// stream (its first name frees every bundle). 0, or -1 for a token that does
// not fit: a non-numeric count, more bytes than announced, no memory.
int bnd_tokens_put(const char* token, int restart);
