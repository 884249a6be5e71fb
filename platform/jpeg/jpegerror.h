// libjpeg's error exit made to return: the error manager longjmps back to the
// setjmp of the call that met the error, which then answers a failure, and
// libjpeg's messages are not printed. Shared by the report writer's JPEG
// output and the driver's JPEG reading library.
//
// Include <jpeglib.h> first.
#pragma once

#include <csetjmp>

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] inline void jpeg_fail(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    std::longjmp(error->jump, 1);
}

inline void jpeg_quiet(j_common_ptr) {}

// libjpeg's standard manager with the returning exit and no messages.
inline jpeg_error_mgr* jpeg_error_returning(JpegError* error) {
    jpeg_error_mgr* manager = jpeg_std_error(&error->manager);
    manager->error_exit = jpeg_fail;
    manager->output_message = jpeg_quiet;
    return manager;
}
