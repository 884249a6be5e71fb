// The mail transport over Simple MAPI: the logon state behind the transport
// properties of the mail system object, logon and logoff, address parsing and
// sending a mail object as one Simple MAPI message.
//
// The library is loaded as "mapi32.dll" when first needed; a load that failed
// is tried again on the next use. The password is kept only while it is the
// current setting: replaced or freed, its copy is overwritten with zeros, and
// no text of the transport ever holds it.
//
// One thread.
#pragma once

struct MailObject;
struct PropRequest;

// The numbers of the transport properties (after the mail object's own).
enum : int {
    MAPI_P_CONNECTED = 5132,
    MAPI_P_PROFILE,
    MAPI_P_PASSWORD,
    MAPI_P_FLAGS,
    MAPI_P_MAPI_RC,
    MAPI_P_MAPI_WHERE_FAILED,
};

// The transport properties of the mail system object (mail_connected,
// mail_profile, mail_password, mail_flags, mail_mapi_rc,
// mail_mapi_where_failed): the property interface's results.
int mapi_prop_get(PropRequest* request);
int mapi_prop_set(PropRequest* request);
// Sends a message that has recipients: 0, -2 memory or no library, -8 bad
// message data, -9 no logon or an attachment that cannot be read, -1 any
// other failure.
int mapi_send(MailObject* message);
// Logs off and frees the state and the library.
void mapi_end();
