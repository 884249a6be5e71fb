// Report command strings: the text that starts every report run, metafile
// playback and subreport,
//
//   <file>!<report> [(<arg1>, <arg2>, ...)] [options]     or <report>@<file>
//
// split into words (rw_command_split) and parsed into a run request
// (rw_command_parse). Options are a name alone (a flag) or name = value, the
// value in the same word or the next ones; names compare without regard to
// case. The options of the device group and of the layout group are also
// kept as two texts, each option appended as ` name` or ` name="value"`.
//
// A Zel-mode command (split flag RW_SPLIT_ZEL) has at most two words: the
// second names the output file (it is handed on as "-o <word>", which the
// option loop reads as output=<word>).
//
// One thread.
#pragma once

#include <string>
#include <vector>

struct RwRunRequest;

// Split flags.
constexpr int RW_SPLIT_PLAIN = 0x01;    // a plain list: no first word with an argument list
constexpr int RW_SPLIT_OPTIONS = 0x10;  // RWOPTIONS is inserted after the first word
constexpr int RW_SPLIT_ZEL = 0x20;      // Zel form: the second word is the output file
constexpr int RW_SPLIT_COMMA = 0x40;    // words are separated by commas, not blanks

// Results of rw_command_parse.
constexpr int RW_PARSE_OK = 0;
constexpr int RW_PARSE_BAD_OPTION = 1;   // unknown option, missing or bad value
constexpr int RW_PARSE_CONFLICT = 2;     // no command, conflicting or restricted options

// Splits the command text into words (an absent text gives none). 0, or -1
// after reporting error 1 when memory runs out.
int rw_command_split(const char* text, int flags, std::vector<std::string>* words);

// Parses split words into *request (cleared first). first_word_names_report
// says what a first word without "!" or "@" names: 1 a report, 0 a file.
// RW_PARSE_OK with the request filled (free it with rw_request_free), or an
// error with the request freed and cleared. Only an unknown option is
// reported (error 13).
int rw_command_parse(const std::vector<std::string>& words, RwRunRequest* request, int first_word_names_report);

// Frees every text and the driver settings object of a parsed request and
// clears it.
void rw_request_free(RwRunRequest* request);

// The RWOPTIONS value saved by the enclosing Zel-mode run (null: none); a
// nested Zel-mode command drops RWOPTIONS when it equals it. The previous
// value is returned; the text must outlive the run.
const char* rw_options_saved_set(const char* value);
