// The runtime's C interface offered by name: each entry found in the
// prototyped list with the result flags and argument mask of its shape, and
// callable by name as a control string calls it.
#include <gtest/gtest.h>

#include <string>

#include "foundation/funclist.h"
#include "foundation/install.h"
#include "sm_install.h"
#include "sm_ldb.h"
#include "zel/ufncall.h"

namespace {

TEST(CInterfaceList, EntriesCarryTheirResultFlagsAndMasks) {
    capi_install();
    struct Case {
        const char* name;
        unsigned char flags;  // 8 integer, 0x0c text, 0x18 double, 0x28 discarded
        unsigned char mask;
    };
    const Case cases[] = {
        {"sm_dd_able", 0x08, 2},             // (i)
        {"sm_set_help", 0x28, 1},            // ()
        {"sm_list_objects_end", 0x28, 2},    // (i)
        {"sm_viewport", 0x28, 64},           // six integers
        {"sm_menu_get_str", 0x0c, 2 | 4 | 16},  // (i,s,s,i)
        {"sm_i_dblval", 0x18, 1 | 4},        // (s,i)
        {"sm_n_fptr", 0x0c, 1 | 2},          // (s)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InstalledFunction* entry = inst_list_search(IK_PROTO_FUNCS, c.name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->state, 0);
        EXPECT_NE(entry->function, nullptr);
        EXPECT_EQ(entry->flags, c.flags);
        EXPECT_EQ(entry->arg_mask, c.mask);
    }
}

// The argument mask of a shape such as "i,s,s": a bit for the number of
// arguments and one for each text argument.
unsigned char mask_of(const std::string& shape) {
    unsigned mask = 0;
    int count = 0;
    for (char c : shape) {
        if (c == ',') continue;
        if (c == 's') mask |= 1u << count;
        ++count;
    }
    return static_cast<unsigned char>(mask | (1u << count));
}

TEST(CInterfaceList, TheMenuAndKeyFunctionsAndTheirShapes) {
    capi_install();
    struct Case {
        const char* name;
        const char* shape;
        unsigned char flags;
    };
    const Case cases[] = {
        {"sm_mnscript_load", "i,s", 0x08},
        {"sm_mnscript_unload", "i,s", 0x08},
        {"sm_menu_create", "i,s,s", 0x08},
        {"sm_menu_change", "i,s,s,i,i,s", 0x08},
        {"sm_menu_get_int", "i,s,s,i", 0x08},
        {"sm_menu_get_str", "i,s,s,i", 0x0c},
        {"sm_menu_delete", "i,s,s", 0x08},
        {"sm_mnitem_create", "i,s,s,i,i,s", 0x08},
        {"sm_mnitem_get_int", "i,s,s,i,i", 0x08},
        {"sm_n_mnitem_get_int", "i,s,s,s,i", 0x08},
        {"sm_mnitem_get_str", "i,s,s,i,i", 0x0c},
        {"sm_n_mnitem_get_str", "i,s,s,s,i", 0x0c},
        {"sm_mnitem_delete", "i,s,s,i", 0x08},
        {"sm_n_mnitem_delete", "i,s,s,s", 0x08},
        {"sm_menu_install", "i,i,s,s", 0x08},
        {"sm_menu_remove", "i", 0x08},
        {"sm_inst_script", "i", 0x0c},
        {"sm_popup_at_cur", "", 0x08},
        {"sm_menu_bar_error", "", 0x08},
        {"sm_optmnu_id", "", 0x08},
        {"sm_key_integer", "s", 0x08},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InstalledFunction* entry = inst_list_search(IK_PROTO_FUNCS, c.name);
        ASSERT_NE(entry, nullptr);
        EXPECT_NE(entry->function, nullptr);
        EXPECT_EQ(entry->flags, c.flags);
        EXPECT_EQ(entry->arg_mask, mask_of(c.shape));
    }
}

TEST(CInterfaceList, AControlStringCallsAnEntryByName) {
    capi_install();
    sm_dd_able(1);
    // The previous setting comes back; the call switched the lookups off.
    EXPECT_EQ(ufn_control_call("sm_dd_able(0)"), 1);
    EXPECT_EQ(sm_dd_able(1), 0);
}

}  // namespace
