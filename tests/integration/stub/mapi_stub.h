// A Simple MAPI library for the mail tests, built as "mapi32": it records
// what the transport hands it and answers as the test sets.
//
// Profiles "work" and "home" log on; any other fails with 3. The address book
// resolves "Ann Lee" to ann@x.org and "ann@book.org" to itself; "Twin" is
// held twice (21); every other text is unknown (14).
#pragma once

#include <string>
#include <vector>

struct MapiStubRecipient {
    unsigned recip_class;
    std::string name;       // "<null>" when none was given
    std::string address;
};

struct MapiStubFile {
    int position;
    std::string path;
    std::string name;
    std::string tag;        // "<none>" without a file-type record
    std::string encoding;
};

struct MapiStubState {
    // Answers.
    unsigned send_answer = 0;
    unsigned logoff_answer = 0;
    // What was seen.
    int logons = 0;
    int logoffs = 0;
    unsigned logon_flags = 0;
    std::string logon_profile;
    bool password_given = false;
    unsigned long window = 0;
    unsigned long logoff_window = 0;
    int sends = 0;
    std::string subject;
    std::string note;       // "<null>" when none
    unsigned message_flags = 0;
    bool has_originator = false;
    MapiStubRecipient originator;
    std::vector<MapiStubRecipient> recipients;
    std::vector<MapiStubFile> files;
};

using MapiStubAccess = MapiStubState* (*)();
