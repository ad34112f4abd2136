// What the fuzz targets share: inputs that merely claim a large picture are
// skipped. Such a picture is valid (a few hundred bytes can hold a flat
// 6000 x 4000 JPEG) and decodes to gigabytes, which libFuzzer would report as
// running out of memory; the size limit itself is covered by the tests.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

namespace fuzzsupport {

inline constexpr std::uint64_t kMaxFuzzPixels = std::uint64_t{1} << 22;

struct TQuietErrors {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// True when a JPEG's header claims more than kMaxFuzzPixels (or cannot be
// read, in which case decoding fails early anyway: false).
inline bool JpegClaimsTooMuch(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return false;
    jpeg_decompress_struct cinfo;
    TQuietErrors errors;
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<TQuietErrors*>(c->err)->jump, 1); };
    errors.pub.emit_message = [](j_common_ptr, int) {};
    bool tooMuch = false;
    if (setjmp(errors.jump) == 0) {
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
        jpeg_read_header(&cinfo, TRUE);
        tooMuch = std::uint64_t{cinfo.image_width} * cinfo.image_height > kMaxFuzzPixels;
    }
    jpeg_destroy_decompress(&cinfo);
    return tooMuch;
}

}  // namespace fuzzsupport
