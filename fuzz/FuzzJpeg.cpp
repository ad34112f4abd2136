// libFuzzer target: the JPEG reader on arbitrary bytes must either return a
// picture or throw EVelumioError.
#include "FuzzSupport.h"
#include "JpegCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (fuzzsupport::JpegClaimsTooMuch(data, size)) return -1;  // not added to the corpus
    std::vector<std::string> warnings;
    try {
        TBitmap picture = DecodeJpeg(std::span<const std::uint8_t>(data, size), &warnings);
        if (picture.Width() <= 0 || picture.Height() <= 0) __builtin_trap();
    } catch (const EVelumioError&) {
    }
    return 0;
}
