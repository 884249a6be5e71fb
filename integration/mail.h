// Mail objects and the mail system object: the mail property vocabulary, the
// object list, lookup, sending and freeing.
//
// A mail object is a screen object of kind 5 without an owning screen. Its
// parts (recipients, sender, name, subject, text, attachments) are kept in
// list order; the mask says which properties were set, so that a send knows
// which defaults of the mail system object (fixed id PR_MAIL_SYSTEM) the
// message inherits. Sending hands the message to the transport (mapi.h) and
// frees it.
//
// One thread.
#pragma once

#include <string>
#include <vector>

#include "props/objhdr.h"
#include "sm_screen.h"

// Part kinds.
enum MailPartKind : int {
    MAIL_PART_ATTACHMENT = 384,
    MAIL_PART_BCC = 385,
    MAIL_PART_CC = 386,
    MAIL_PART_FROM = 387,
    MAIL_PART_NAME = 388,
    MAIL_PART_SUBJECT = 390,
    MAIL_PART_TEXT = 391,
    MAIL_PART_TO = 392,
};

// Mask bits.
constexpr int MAIL_MASK_ATTACHMENTS = 0x80;
constexpr int MAIL_MASK_BCC = 0x100;
constexpr int MAIL_MASK_CC = 0x200;
constexpr int MAIL_MASK_FROM = 0x400;
constexpr int MAIL_MASK_NAME = 0x800;
constexpr int MAIL_MASK_RECEIPT_SET = 0x1000;
constexpr int MAIL_MASK_RECEIPT = 0x2000;
constexpr int MAIL_MASK_SUBJECT = 0x4000;
constexpr int MAIL_MASK_TEXT = 0x8000;
constexpr int MAIL_MASK_TO = 0x10000;

// One part. Text parts use text; an attachment uses the other fields (an
// empty file name, tag or encoding is none).
struct MailPart {
    int kind = 0;
    std::string text;
    int delete_after = 0;
    std::string path;
    std::string file_name;
    std::string tag;
    std::string encoding;
};

struct MailParts {
    std::vector<MailPart> list;
};

// The object record: the common header first, then the list link, the mask
// and the id; the parts live in a separate owned record.
struct MailObject {
    ScreenObject header;
    MailObject* next;
    int mask;
    ObjectId id;
    MailParts* parts;
};

// Finds a mail object by id (name null or empty) or by name: 0 with *out set,
// PR_E_OBJID (-3) when there is none, PR_E_OBJECT (-4) when the id is
// PR_MAIL_SYSTEM or names an object of another kind.
int mail_object_find(ObjectId id, const char* name, MailObject** out);
// Unlinks the object, releases its ids and watches, removes the files of the
// attachments marked for deletion and frees it.
void mail_object_delete(MailObject* object);
// Starts mail: the mail kind's table with the object model (the record's
// size, its delete, the lookup by name of objects that belong to no screen),
// the system object and its fixed id, the vocabulary, the prototyped
// functions. Later calls while started do nothing.
void mail_start();
// Ends the transport and frees every mail object, then the system object.
void mail_free();
// The first mail object of that name, or null.
MailObject* mail_object_by_name(const char* name);
