// Text sources of message files.
//
// A source holds sections of numbered message texts:
//
//   # a comment: "#" first on a line (after blanks); blank lines are ignored
//   section SM 8                 a section: its two-character id and its class
//   section - 0                  the section without an id
//   32769 SM_MALLOC "Insufficient memory"
//   32787 "ERROR:"
//
// An entry is a message number, an optional name (letters, digits and "_",
// not starting with a digit) and a text in double quotes; a "#" comment may
// follow. The number must belong to the section's class (class << 12 up to
// class << 12 plus 4095). In a text, \" \\ \n \t \r and \xHH (two hex digits,
// not 00) stand for those characters; "%" and every other character stand for
// themselves. A number appears at most once in a section, a section id at most
// once over all sources.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MsgEntry {
    int number = 0;      // the full message number
    std::string name;    // may be empty
    std::string text;    // never holds a zero byte
    std::string where;   // "file:line", for later complaints
};

struct MsgSection {
    char id[2] = {0, 0};  // 0,0 for the section without an id
    int msg_class = 0;
    std::vector<MsgEntry> entries;  // in source order
    std::string where;
};

struct MsgSource {
    std::vector<MsgSection> sections;  // in source order
};

// Parses one source file into `source`, adding to the sections already there.
// Every bad line is reported on `errors` as "file:line: what"; returns the
// number of errors (0: the file was read completely).
int msg_source_parse_file(const std::string& path, MsgSource* source, std::vector<std::string>* errors);
// The same over a text in memory; `path` is only used in the reports.
int msg_source_parse_text(const std::string& path, const std::string& text, MsgSource* source,
                          std::vector<std::string>* errors);
