// BMP reader and writer. The reader trusts nothing in the file: every offset
// is checked against the buffer, every size against the limit and against
// what the file can hold, before anything is allocated.
#include "BmpCodec.h"

#include "JpegCodec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace {

[[noreturn]] void Invalid() { throw EVelumioError(kInvalidBmpMessage); }

// Little-endian fields at absolute offsets; reading past the end is an
// invalid file, never an out-of-bounds read.
class TFieldReader {
public:
    explicit TFieldReader(std::span<const std::uint8_t> data) : d_(data) {}
    bool Has(std::size_t off, std::size_t n) const { return off <= d_.size() && n <= d_.size() - off; }
    std::uint16_t U16(std::size_t off) const {
        if (!Has(off, 2)) Invalid();
        return static_cast<std::uint16_t>(d_[off] | d_[off + 1] << 8);
    }
    std::uint32_t U32(std::size_t off) const {
        if (!Has(off, 4)) Invalid();
        return static_cast<std::uint32_t>(d_[off]) | static_cast<std::uint32_t>(d_[off + 1]) << 8 |
               static_cast<std::uint32_t>(d_[off + 2]) << 16 | static_cast<std::uint32_t>(d_[off + 3]) << 24;
    }
    std::int32_t I32(std::size_t off) const { return static_cast<std::int32_t>(U32(off)); }

private:
    std::span<const std::uint8_t> d_;
};

enum class TCompression { Rgb, Rle8, Rle4, Rle24, Bitfields, Jpeg };

// One colour channel of a bit-field pixel, widened to 8 bits by rounding
// v * 255 / max (not by shifting, which would make a 5-bit white 248).
// Channels of up to 16 bits go through a table, so the pixel loop does no
// division.
struct TChannel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint64_t max = 0;
    std::vector<std::uint8_t> table;

    static TChannel FromMask(std::uint32_t mask) {
        TChannel c;
        c.mask = mask;
        if (mask == 0) return c;
        c.shift = std::countr_zero(mask);
        c.max = mask >> c.shift;
        if ((c.max & (c.max + 1)) != 0) Invalid();  // the bits must be contiguous
        if (c.max <= 0xFFFF) {
            c.table.resize(c.max + 1);
            for (std::uint64_t v = 0; v <= c.max; ++v) c.table[v] = Widen(v, c.max);
        }
        return c;
    }
    static std::uint8_t Widen(std::uint64_t v, std::uint64_t max) {
        return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
    }
    std::uint8_t Extract(std::uint32_t px) const {
        if (max == 0) return 0;
        std::uint32_t v = (px & mask) >> shift;
        return table.empty() ? Widen(v, max) : table[v];
    }
};

struct TBmpLayout {
    std::int64_t width = 0, height = 0;
    bool topDown = false;
    int bpp = 0;
    TCompression compression = TCompression::Rgb;
    TChannel red, green, blue;
    std::array<std::uint8_t, 256 * 3> palette{};  // B, G, R; missing entries black
    std::span<const std::uint8_t> pixels;        // from the pixel offset to the end

    bool RunLength() const {
        return compression == TCompression::Rle8 || compression == TCompression::Rle4 ||
               compression == TCompression::Rle24;
    }
};

constexpr std::uint16_t kMagicBM = 0x4D42, kMagicBA = 0x4142;

TBmpLayout ParseHeaders(std::span<const std::uint8_t> file) {
    TFieldReader f(file);
    TBmpLayout L;
    // An OS/2 bitmap array holds several versions of one picture; the first
    // will do. Offsets inside it count from the start of the whole file.
    std::size_t base = f.U16(0) == kMagicBA ? 14 : 0;
    if (f.U16(base) != kMagicBM) Invalid();
    const std::uint32_t pixelOffset = f.U32(base + 10);
    const std::size_t ih = base + 14;
    const std::uint32_t hs = f.U32(ih);
    const bool os2v1 = hs == 12;
    const bool windows = hs == 40 || hs == 52 || hs == 56 || hs == 108 || hs == 124;
    const bool os2v2 = !windows && hs >= 16 && hs <= 64 && hs % 4 == 0;
    if (!os2v1 && !windows && !os2v2) Invalid();
    if (!f.Has(ih, hs)) Invalid();

    int planes;
    std::uint32_t compression = 0, imageSize = 0, colorsUsed = 0;
    if (os2v1) {
        L.width = f.U16(ih + 4);
        L.height = f.U16(ih + 6);
        planes = f.U16(ih + 8);
        L.bpp = f.U16(ih + 10);
    } else {
        L.width = f.I32(ih + 4);
        L.height = f.I32(ih + 8);
        planes = f.U16(ih + 12);
        L.bpp = f.U16(ih + 14);
        if (hs >= 20) compression = f.U32(ih + 16);
        if (hs >= 24) imageSize = f.U32(ih + 20);
        if (hs >= 36) colorsUsed = f.U32(ih + 32);
    }
    if (planes != 1 || L.width <= 0 || L.height == 0) Invalid();
    if (L.height < 0) {
        L.topDown = true;
        L.height = -L.height;
    }

    bool alphaMask = false;
    switch (compression) {
        case 0: L.compression = TCompression::Rgb; break;
        case 1: L.compression = TCompression::Rle8; break;
        case 2: L.compression = TCompression::Rle4; break;
        case 3:  // OS/2 2.x: Huffman 1D, which nothing writes any more
            if (os2v2) Invalid();
            L.compression = TCompression::Bitfields;
            break;
        case 4: L.compression = os2v2 ? TCompression::Rle24 : TCompression::Jpeg; break;
        case 6:
            L.compression = TCompression::Bitfields;
            alphaMask = true;
            break;
        default: Invalid();  // PNG and unknown methods
    }

    bool depthOk = false;
    switch (L.compression) {
        case TCompression::Rgb:
            depthOk = L.bpp == 1 || L.bpp == 2 || L.bpp == 4 || L.bpp == 8 || L.bpp == 16 || L.bpp == 24 || L.bpp == 32;
            break;
        case TCompression::Rle8: depthOk = L.bpp == 8; break;
        case TCompression::Rle4: depthOk = L.bpp == 4; break;
        case TCompression::Rle24: depthOk = L.bpp == 24; break;
        case TCompression::Bitfields: depthOk = L.bpp == 16 || L.bpp == 32; break;
        case TCompression::Jpeg: depthOk = true; break;
    }
    if (!depthOk) Invalid();
    if (L.RunLength() && L.topDown) Invalid();  // run-length files are bottom-up by definition

    TBitmap::CheckSize(L.width, L.height);

    // Bit-field masks sit in the larger headers, else right after the header.
    std::size_t tableStart = ih + hs;
    std::uint32_t masks[3] = {0, 0, 0};
    if (L.compression == TCompression::Bitfields) {
        std::size_t at = ih + 40;
        if (hs < 52) {
            at = ih + hs;
            tableStart += alphaMask ? 16 : 12;
        }
        for (int i = 0; i < 3; ++i) masks[i] = f.U32(at + 4 * i);
        if (L.bpp == 16 && (masks[0] | masks[1] | masks[2]) > 0xFFFF) Invalid();
    } else if (L.bpp == 16) {
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else if (L.bpp == 32) {
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    }
    L.red = TChannel::FromMask(masks[0]);
    L.green = TChannel::FromMask(masks[1]);
    L.blue = TChannel::FromMask(masks[2]);

    if (pixelOffset < tableStart || pixelOffset >= file.size()) Invalid();
    if (L.bpp <= 8 && L.compression != TCompression::Jpeg) {
        const std::size_t entry = os2v1 ? 3 : 4;
        const std::size_t room = (pixelOffset - tableStart) / entry;
        std::size_t count = std::size_t{1} << L.bpp;
        if (colorsUsed != 0) {
            // A palette that overlaps the pixels is a lie, not a short palette.
            if (colorsUsed > room) Invalid();
            count = colorsUsed;
        }
        count = std::min({count, room, std::size_t{256}});
        for (std::size_t i = 0; i < count; ++i)
            std::memcpy(&L.palette[i * 3], &file[tableStart + i * entry], 3);
    }

    L.pixels = file.subspan(pixelOffset);
    if (L.compression != TCompression::Rgb && L.compression != TCompression::Bitfields && imageSize != 0 &&
        imageSize < L.pixels.size())
        L.pixels = L.pixels.first(imageSize);
    return L;
}

// ---- uncompressed rows -------------------------------------------------

std::int64_t RowStride(const TBmpLayout& L) { return (L.width * L.bpp + 31) / 32 * 4; }

void DecodeRows(const TBmpLayout& L, TBitmap& out) {
    const std::int64_t w = L.width, h = L.height;
    const std::int64_t stride = RowStride(L);
    for (std::int64_t y = 0; y < h; ++y) {
        const std::uint8_t* src = L.pixels.data() + (L.topDown ? y : h - 1 - y) * stride;
        std::uint8_t* dst = out.ScanLine(static_cast<int>(y));
        switch (L.bpp) {
            case 1:
            case 2:
            case 4:
            case 8: {
                const int bpp = L.bpp, mask = (1 << bpp) - 1;
                for (std::int64_t x = 0; x < w; ++x) {
                    std::int64_t bit = x * bpp;
                    int index = src[bit >> 3] >> (8 - bpp - (bit & 7)) & mask;
                    std::memcpy(dst + 3 * x, &L.palette[index * 3], 3);
                }
                break;
            }
            case 24: std::memcpy(dst, src, static_cast<std::size_t>(w) * 3); break;
            case 16:
                for (std::int64_t x = 0; x < w; ++x) {
                    std::uint32_t px = src[2 * x] | src[2 * x + 1] << 8;
                    dst[3 * x] = L.blue.Extract(px);
                    dst[3 * x + 1] = L.green.Extract(px);
                    dst[3 * x + 2] = L.red.Extract(px);
                }
                break;
            case 32:
                for (std::int64_t x = 0; x < w; ++x) {
                    const std::uint8_t* s = src + 4 * x;
                    std::uint32_t px = s[0] | s[1] << 8 | s[2] << 16 | static_cast<std::uint32_t>(s[3]) << 24;
                    dst[3 * x] = L.blue.Extract(px);
                    dst[3 * x + 1] = L.green.Extract(px);
                    dst[3 * x + 2] = L.red.Extract(px);
                }
                break;
        }
    }
}

// ---- run-length rows -------------------------------------------------------

// Decodes RLE4, RLE8 and OS/2 RLE24. Runs and literal blocks must stay inside
// their row, and the data must reach the end-of-bitmap code or fill the last
// row: a file that tries to write past the picture or ends early is invalid.
void DecodeRunLength(const TBmpLayout& L, TBitmap& out) {
    const std::span<const std::uint8_t> d = L.pixels;
    const std::int64_t w = L.width, h = L.height;
    const std::size_t n = d.size();
    std::size_t p = 0;
    std::int64_t x = 0, y = 0;  // y counts rows from the bottom
    auto row = [&]() { return out.ScanLine(static_cast<int>(h - 1 - y)); };

    while (y < h) {
        if (n - p < 2) Invalid();
        const std::uint8_t count = d[p], value = d[p + 1];
        p += 2;
        if (count > 0) {
            if (x + count > w) Invalid();
            std::uint8_t* dst = row() + 3 * x;
            switch (L.compression) {
                case TCompression::Rle8:
                    for (int i = 0; i < count; ++i) std::memcpy(dst + 3 * i, &L.palette[value * 3], 3);
                    break;
                case TCompression::Rle4:
                    for (int i = 0; i < count; ++i)
                        std::memcpy(dst + 3 * i, &L.palette[(i & 1 ? value & 15 : value >> 4) * 3], 3);
                    break;
                default: {  // RLE24: the count, then one B, G, R triple
                    if (n - p < 2) Invalid();
                    const std::uint8_t bgr[3] = {value, d[p], d[p + 1]};
                    p += 2;
                    for (int i = 0; i < count; ++i) std::memcpy(dst + 3 * i, bgr, 3);
                }
            }
            x += count;
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of bitmap; the rest stays black
            break;
        } else if (value == 2) {  // move right and up
            if (n - p < 2) Invalid();
            x += d[p];
            y += d[p + 1];
            p += 2;
            if (x > w || y >= h) Invalid();
        } else {  // a literal block of `value` pixels, padded to 16 bits
            const std::size_t pixels = value;
            std::size_t bytes = L.compression == TCompression::Rle8   ? pixels
                                : L.compression == TCompression::Rle4 ? (pixels + 1) / 2
                                                                      : pixels * 3;
            if (x + value > w || n - p < bytes) Invalid();
            std::uint8_t* dst = row() + 3 * x;
            for (std::size_t i = 0; i < pixels; ++i) {
                if (L.compression == TCompression::Rle24) {
                    std::memcpy(dst + 3 * i, &d[p + 3 * i], 3);
                } else {
                    int index = L.compression == TCompression::Rle8 ? d[p + i]
                                : i & 1                             ? d[p + i / 2] & 15
                                                                    : d[p + i / 2] >> 4;
                    std::memcpy(dst + 3 * i, &L.palette[index * 3], 3);
                }
            }
            bytes += bytes & 1;
            p += std::min(bytes, n - p);
            x += value;
        }
    }
}

}  // namespace

TBitmap DecodeBmp(std::span<const std::uint8_t> file) {
    const TBmpLayout L = ParseHeaders(file);
    if (L.compression == TCompression::Jpeg) return DecodeJpeg(L.pixels);

    const bool rle = L.RunLength();
    // Run-length data can leave most of a picture undefined, so a tiny file
    // may claim a huge one; allow generous compression but not absurd ratios.
    if (rle && L.width * L.height > std::max<std::int64_t>(std::int64_t{1} << 22,
                                                           static_cast<std::int64_t>(L.pixels.size()) * 1024))
        Invalid();
    if (!rle) {
        // The last row may lack its padding; anything shorter is a cut-off file.
        if (RowStride(L) * (L.height - 1) + (L.width * L.bpp + 7) / 8 > static_cast<std::int64_t>(L.pixels.size()))
            Invalid();
    }

    TBitmap out(static_cast<int>(L.width), static_cast<int>(L.height));
    if (rle)
        DecodeRunLength(L, out);
    else
        DecodeRows(L, out);
    return out;
}

std::vector<std::uint8_t> EncodeBmp(const TBitmap& bmp) {
    // A 0-pixel side is no valid BMP for most readers, this program's own
    // included, so such a file could never be opened again.
    if (bmp.Empty()) throw EVelumioError("图像为空 (" + std::to_string(bmp.Width()) + " × " + std::to_string(bmp.Height()) +
                                            ")，无法保存为 BMP 文件");
    const std::size_t w = static_cast<std::size_t>(bmp.Width()), h = static_cast<std::size_t>(bmp.Height());
    const std::size_t row = (w * 3 + 3) & ~std::size_t{3};
    const std::size_t imageSize = row * h, offset = 14 + 40, fileSize = offset + imageSize;
    if (fileSize > 0xFFFFFFFFu) throw EVelumioError("图像过大，无法保存为 BMP 文件");

    std::vector<std::uint8_t> out(fileSize, 0);
    auto put16 = [&](std::size_t at, std::uint32_t v) {
        out[at] = static_cast<std::uint8_t>(v);
        out[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, static_cast<std::uint32_t>(fileSize));
    put32(10, static_cast<std::uint32_t>(offset));
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(w));
    put32(22, static_cast<std::uint32_t>(h));
    put16(26, 1);
    put16(28, 24);
    put32(34, static_cast<std::uint32_t>(imageSize));
    for (std::size_t y = 0; y < h; ++y)
        std::memcpy(&out[offset + y * row], bmp.ScanLine(static_cast<int>(h - 1 - y)), w * 3);
    return out;
}
