#pragma once
// libjpeg reports fatal errors by calling error_exit, which must not return;
// the JPEG decoder and encoder both jump back to their own setjmp instead of
// ending the process, and print nothing.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] inline void jpegErrorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

inline void jpegQuietMessage(j_common_ptr) {}

// Sets up err for cinfo: fatal errors jump to err.jump, messages are dropped.
// Returns the manager to store in cinfo.err.
inline jpeg_error_mgr* jpegQuietErrors(JpegErrorManager& err) {
    jpeg_error_mgr* base = jpeg_std_error(&err.base);
    err.base.error_exit = jpegErrorExit;
    err.base.output_message = jpegQuietMessage;
    return base;
}
