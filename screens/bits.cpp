// Bit operations, temporary buffers and translation tables; see bits.h.
#include "screens/bits.h"

#include <cstdlib>

#include "foundation/errmsg.h"
#include "sm_alloc.h"
#include "sm_field.h"
#include "sm_msg.h"
#include "sm_msgs.h"

// ---- Temporary buffers and allocation ---------------------------------------------

namespace {

char* tmp_block = nullptr;   // FLD_TMP_BUFFERS x FLD_TMP_BUFFER_SIZE, made on first use
int tmp_next = 0;

unsigned char* xlate_tables[2] = {nullptr, nullptr};

}  // namespace

void* fld_alloc_or_exit(size_t size) {
    void* block = sm_fmalloc(size == 0 ? 1 : size);
    if (block != nullptr) return block;
    sm_err_print(sm_msg_get(SM_MALLOC), 1);
    std::exit(2);
}

char* fld_tmp_buffer() {
    if (tmp_block == nullptr)
        tmp_block = static_cast<char*>(fld_alloc_or_exit(FLD_TMP_BUFFERS * FLD_TMP_BUFFER_SIZE));
    char* buffer = tmp_block + tmp_next * FLD_TMP_BUFFER_SIZE;
    tmp_next = (tmp_next + 1) % FLD_TMP_BUFFERS;
    buffer[0] = '\0';
    return buffer;
}

// ---- Translation tables -------------------------------------------------------------

const unsigned char* fld_xlate_table(int which) {
    return which == XLATE_KEYS || which == XLATE_DISPLAY ? xlate_tables[which] : nullptr;
}

extern "C" unsigned char* sm_xlate_table(int which, unsigned char* table) {
    if (which != XLATE_KEYS && which != XLATE_DISPLAY) return nullptr;
    unsigned char* previous = xlate_tables[which];
    xlate_tables[which] = table;
    return previous;
}
