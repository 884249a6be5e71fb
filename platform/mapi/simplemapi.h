// Simple MAPI as the mail transport calls it: the records it fills and the
// five entry points it looks up by name in the library loaded as
// "mapi32.dll". Handles are pointer-sized; the records are native structs
// with their fields in the interface's order.
#pragma once

#include <cstdint>

using MapiHandle = uintptr_t;

// Recipient classes.
constexpr uint32_t MAPI_ORIG = 0;
constexpr uint32_t MAPI_TO = 1;
constexpr uint32_t MAPI_CC = 2;
constexpr uint32_t MAPI_BCC = 3;

// Flags.
constexpr uint32_t MAPI_LOGON_UI = 0x1;
constexpr uint32_t MAPI_NEW_SESSION = 0x2;
constexpr uint32_t MAPI_PASSWORD_UI = 0x20000;
constexpr uint32_t MAPI_RECEIPT_REQUESTED = 0x2;

// Return codes the transport names.
constexpr uint32_t MAPI_SUCCESS = 0;
constexpr uint32_t MAPI_E_FAILURE = 2;
constexpr uint32_t MAPI_E_LOGIN_FAILURE = 3;
constexpr uint32_t MAPI_E_INSUFFICIENT_MEMORY = 5;
constexpr uint32_t MAPI_E_ATTACHMENT_NOT_FOUND = 11;
constexpr uint32_t MAPI_E_UNKNOWN_RECIPIENT = 14;
constexpr uint32_t MAPI_E_AMBIGUOUS_RECIPIENT = 21;

struct MapiRecipDesc {
    uint32_t reserved;
    uint32_t recip_class;
    char* name;
    char* address;
    uint32_t entry_id_size;
    void* entry_id;
};

struct MapiFileTagExt {
    uint32_t reserved;
    uint32_t tag_size;
    unsigned char* tag;
    uint32_t encoding_size;
    unsigned char* encoding;
};

struct MapiFileDesc {
    uint32_t reserved;
    uint32_t flags;
    int32_t position;      // -1: no place in the note text
    char* path_name;
    char* file_name;
    MapiFileTagExt* file_type;
};

struct MapiMessage {
    uint32_t reserved;
    char* subject;
    char* note_text;
    char* message_type;
    char* date_received;
    char* conversation_id;
    uint32_t flags;
    MapiRecipDesc* originator;
    uint32_t recip_count;
    MapiRecipDesc* recips;
    uint32_t file_count;
    MapiFileDesc* files;
};

using MapiLogonFn = uint32_t (*)(MapiHandle window, const char* profile, const char* password, uint32_t flags,
                                 uint32_t reserved, MapiHandle* session);
using MapiLogoffFn = uint32_t (*)(MapiHandle session, MapiHandle window, uint32_t flags, uint32_t reserved);
using MapiResolveNameFn = uint32_t (*)(MapiHandle session, MapiHandle window, const char* name, uint32_t flags,
                                       uint32_t reserved, MapiRecipDesc** recipient);
using MapiSendMailFn = uint32_t (*)(MapiHandle session, MapiHandle window, MapiMessage* message, uint32_t flags,
                                    uint32_t reserved);
using MapiFreeBufferFn = uint32_t (*)(void* buffer);

// Our own library's further entry point: the code set of the texts in the
// messages that follow (an IANA number), so that the note's charset can be
// named. The transport calls it before each send when the library has it.
constexpr const char* kMapiCodeSetEntry = "OstMapiSetCodeSet";
using MapiCodeSetFn = void (*)(uint32_t code_set);
