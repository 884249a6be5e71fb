// The runtime's C interface offered by name: each entry found in the
// prototyped list with the result flags and argument mask of its shape, and
// callable by name as a control string calls it.
#include <gtest/gtest.h>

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

TEST(CInterfaceList, AControlStringCallsAnEntryByName) {
    capi_install();
    sm_dd_able(1);
    // The previous setting comes back; the call switched the lookups off.
    EXPECT_EQ(ufn_control_call("sm_dd_able(0)"), 1);
    EXPECT_EQ(sm_dd_able(1), 0);
}

}  // namespace
