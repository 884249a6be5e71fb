// Lists of the children of an object, handed out as object ids (kind 12), and
// the yes-test of an occurrence named by object id.
//
// sm_list_objects_start takes a snapshot: the registry-0 ids of the parent's
// children in the screen's walk order. Objects added or deleted later are not
// reflected; the ids of deleted children simply become unknown. A list lives
// until sm_list_objects_end or until sm_list_objects_next runs past its end.
// The exported functions are declared in sm_prop.h. One thread.
#pragma once

#include <cstdint>

#include "props/objhdr.h"
#include "sm_screen.h"

// An object list (kind 12).
struct ObjectList {
    ScreenObject header;   // owner: the parent's screen
    void* parent;
    ObjectId* ids;         // registry 0
    int32_t count;
    int32_t cursor;        // the next id to hand out
};

// The list of an id, or null.
ObjectList* obj_list_of(int registry, ObjectId id);
// 1 when the object is a child of the parent, else 0.
int obj_list_is_child(void* parent, void* object);
// 1 when the occurrence's text begins with a yes character, else 0.
int obj_is_yes(int registry, ObjectId id, int occurrence);
