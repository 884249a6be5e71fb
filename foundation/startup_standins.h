// Stand-ins for services that start-up and shut-down call, whose owning
// modules are not part of the tree yet: local data blocks.
//
// Each has the name and arguments its owner will give it and the least
// behaviour start-up needs: nothing of its kind exists yet, so each does
// nothing and answers success. The owning module replaces it (and removes it
// from here) when it is built.
#pragma once

// Report writer: its GUI hooks and its start-up (sm_rw_gui_init, rw_init).
#include "sm_rw.h"
