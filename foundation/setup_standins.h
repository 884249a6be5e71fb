// Stand-ins for services the set-up, video and key modules call whose owning
// modules are not part of the tree yet.
//
// Each function has the name and arguments its owner will give it and the least
// behaviour these callers need; the owning module replaces it (and removes it
// from here) when it is built.
#pragma once

// Opens a library for the application: sm_l_open, now in the library layer.
#include "sm_lib.h"

// Makes Zel modules public: sm_zelpublic, now in the Zel module manager.
#include "sm_zel.h"
