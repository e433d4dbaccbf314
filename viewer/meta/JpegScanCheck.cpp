#include "JpegScanCheck.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
// jerror.h after jpeglib.h: it names the message codes the warnings carry.
#include <jerror.h>

namespace brivel {
namespace {

// Warnings that leave every coefficient of the image as the file holds it. Anything else a
// decoder warns about (a premature end of the file or of a data segment, a bad Huffman or
// arithmetic code, a lost restart marker, inconsistent scan parameters) means filler was decoded.
bool LosesNoImageData(int code) {
    switch (code) {
        case JWRN_EXTRANEOUS_DATA:  // bytes between two segments, skipped while looking for a marker
        case JWRN_JFIF_MAJOR:       // an unknown JFIF version number
        case JWRN_ADOBE_XFORM:      // an unknown colour transform code; coefficients are copied as they are
        case JWRN_BOGUS_ICC:        // a damaged ICC profile chunk; markers are copied unchanged
            return true;
        default:
            return false;
    }
}

struct CheckErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    bool damaged;
};

[[noreturn]] void JumpBack(j_common_ptr info) {
    std::longjmp(reinterpret_cast<CheckErrorManager*>(info->err)->jump, 1);
}

void ClassifyMessage(j_common_ptr info, int level) {
    auto* manager = reinterpret_cast<CheckErrorManager*>(info->err);
    if (level >= 0) return;  // trace messages
    if (std::getenv("BRIVEL_DEBUG")) {
        char text[JMSG_LENGTH_MAX];
        manager->base.format_message(info, text);
        std::fprintf(stderr, "Brivel: scan check: %s\n", text);
    }
    if (LosesNoImageData(manager->base.msg_code)) return;
    manager->damaged = true;
    std::longjmp(manager->jump, 1);  // no need to read on
}

// Everything the check allocates lives here, outside the frame that setjmp saves.
struct CheckState {
    jpeg_decompress_struct info;
    CheckErrorManager errors;
    bool created;
    bool read;
};

bool RunCheck(CheckState& state, const unsigned char* data, std::size_t size) {
    state.info.err = jpeg_std_error(&state.errors.base);
    state.errors.base.error_exit = JumpBack;
    state.errors.base.emit_message = ClassifyMessage;
    if (setjmp(state.errors.jump)) return false;
    jpeg_create_decompress(&state.info);
    state.created = true;
    jpeg_mem_src(&state.info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&state.info, TRUE) != JPEG_HEADER_OK) return false;
    if (!jpeg_read_coefficients(&state.info)) return false;
    (void)jpeg_finish_decompress(&state.info);
    state.read = true;
    return true;
}

}  // namespace

ScanCheck CheckJpegScan(const unsigned char* data, std::size_t size) {
    if (!data || size == 0 || size > 0xFFFFFFFFul) return ScanCheck::Unreadable;
    CheckState state{};
    const bool finished = RunCheck(state, data, size);
    if (state.created) jpeg_destroy_decompress(&state.info);
    if (state.errors.damaged) return ScanCheck::Damaged;
    return finished && state.read ? ScanCheck::Intact : ScanCheck::Unreadable;
}

}  // namespace brivel
