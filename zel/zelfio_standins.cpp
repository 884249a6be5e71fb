// Stand-ins for services of other modules; see zelfio_standins.h.
#include "zel/zelfio_standins.h"

#include "sm_msg.h"

extern "C" int sm_n_ww_read(const char*, char* buffer, int size, int) {
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    return 0;
}

extern "C" int sm_n_ww_write(const char*, const char*, int) { return 0; }


