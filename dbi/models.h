// The transaction models of the two start-up engines: dm_vdb1 for the
// built-in engine ("vdb") and dm_odb1 for ODBC ("odb"). The runtime's engine
// table installs them as the prototyped functions "dm_vdb1(i)" and
// "dm_odb1(i)", under the names the transaction manager derives from the
// engines' short names.
//
// A model takes an event code and answers TM_PROCEED to pass it on to the
// common model, TM_OK or TM_CHECK when it handled it, TM_FAILURE to fail the
// request. They reach the transaction manager through its exported
// functions only.
#pragma once

// The built-in engine's model: a duplicate-key check after every INSERT and
// after an UPDATE that changes a key while keys may be updated. Every other
// event goes on to the common model.
extern "C" int dm_vdb1(int event);
// The ODBC model: after a committed save in full mode on a data source that
// closes cursors at commit, the mode after the save becomes the initial one.
extern "C" int dm_odb1(int event);
