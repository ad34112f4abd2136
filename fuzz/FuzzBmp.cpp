// libFuzzer target: the BMP reader on arbitrary bytes must either return a
// picture or throw EVelumioError.
#include "BmpCodec.h"
#include "FuzzSupport.h"

namespace {

std::uint32_t U32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A JPEG inside a BMP may claim any size (see FuzzSupport.h).
    for (std::size_t base : {0, 14})
        if (size >= base + 14 && U32(data + base + 10) < size &&
            fuzzsupport::JpegClaimsTooMuch(data + U32(data + base + 10), size - U32(data + base + 10)))
            return -1;
    try {
        TBitmap picture = DecodeBmp(std::span<const std::uint8_t>(data, size));
        if (picture.Width() <= 0 || picture.Height() <= 0) __builtin_trap();
    } catch (const EVelumioError&) {
    }
    return 0;
}
