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
    std::uint64_t pixelOffset = 0;
    std::uint64_t pixelBytes = 0;  // from the pixel offset to the end, or the stated size of compressed data

    bool RunLength() const {
        return compression == TCompression::Rle8 || compression == TCompression::Rle4 ||
               compression == TCompression::Rle24;
    }
};

constexpr std::uint16_t kMagicBM = 0x4D42, kMagicBA = 0x4142;

// `file` is the start of the file (all of it when it is small: the headers,
// masks and palette always lie within kHeaderBytes); `fileSize` is the whole
// file's length.
TBmpLayout ParseHeaders(std::span<const std::uint8_t> file, std::uint64_t fileSize) {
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

    if (pixelOffset < tableStart || pixelOffset >= fileSize) Invalid();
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

    L.pixelOffset = pixelOffset;
    L.pixelBytes = fileSize - pixelOffset;
    if (L.compression != TCompression::Rgb && L.compression != TCompression::Bitfields && imageSize != 0 &&
        imageSize < L.pixelBytes)
        L.pixelBytes = imageSize;
    return L;
}

// ---- uncompressed rows -------------------------------------------------

std::int64_t RowStride(const TBmpLayout& L) { return (L.width * L.bpp + 31) / 32 * 4; }

void DecodeRow(const TBmpLayout& L, const std::uint8_t* src, std::uint8_t* dst) {
    const std::int64_t w = L.width;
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

// Rows in the file's order, one row in memory at a time. 24-bit rows have
// the bitmap's own layout and are read straight into it.
void DecodeRows(const TBmpLayout& L, TByteSource& in, TBitmap& out) {
    const std::int64_t h = L.height;
    const std::size_t stride = static_cast<std::size_t>(RowStride(L));
    const std::size_t used = static_cast<std::size_t>((L.width * L.bpp + 7) / 8);
    std::vector<std::uint8_t> row(stride);
    for (std::int64_t r = 0; r < h; ++r) {
        // The last row may lack its padding.
        const std::size_t want = r + 1 < h ? stride : used;
        std::uint8_t* dst = out.ScanLine(static_cast<int>(L.topDown ? r : h - 1 - r));
        if (L.bpp == 24) {
            if (!in.ReadFull(dst, used) || (want > used && !in.ReadFull(row.data(), want - used))) Invalid();
            continue;
        }
        if (!in.ReadFull(row.data(), want)) Invalid();  // the file shrank while it was read
        DecodeRow(L, row.data(), dst);
    }
}

// ---- run-length rows -------------------------------------------------------

// The compressed data through a small buffer, with the count of what is left.
class TRunReader {
public:
    TRunReader(TByteSource& in, std::uint64_t bytes) : in_(in, bytes), left_(bytes) {}
    std::uint64_t Left() const { return left_; }
    // n bytes into dst; an invalid file when fewer are left.
    void Take(std::uint8_t* dst, std::size_t n) {
        if (n > left_) Invalid();
        left_ -= n;
        while (n > 0) {
            if (at_ == end_) {
                end_ = in_.Read(buffer_, sizeof buffer_);
                at_ = 0;
                if (end_ == 0) Invalid();  // the file shrank while it was read
            }
            std::size_t take = std::min(n, end_ - at_);
            std::memcpy(dst, buffer_ + at_, take);
            at_ += take;
            dst += take;
            n -= take;
        }
    }
    void Drop(std::size_t n) {
        std::uint8_t scratch[1];
        for (std::size_t i = 0; i < n && left_ > 0; ++i) Take(scratch, 1);
    }

private:
    TLimitedSource in_;
    std::uint64_t left_;
    std::uint8_t buffer_[16384];
    std::size_t at_ = 0, end_ = 0;
};

// Decodes RLE4, RLE8 and OS/2 RLE24. Runs and literal blocks must stay inside
// their row, and the data must reach the end-of-bitmap code or fill the last
// row: a file that tries to write past the picture or ends early is invalid.
void DecodeRunLength(const TBmpLayout& L, TByteSource& in, TBitmap& out) {
    TRunReader d(in, L.pixelBytes);
    const std::int64_t w = L.width, h = L.height;
    std::int64_t x = 0, y = 0;  // y counts rows from the bottom
    auto row = [&]() { return out.ScanLine(static_cast<int>(h - 1 - y)); };
    std::uint8_t literal[255 * 3];

    while (y < h) {
        std::uint8_t pair[2];
        d.Take(pair, 2);
        const std::uint8_t count = pair[0], value = pair[1];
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
                    std::uint8_t bgr[3] = {value, 0, 0};
                    d.Take(bgr + 1, 2);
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
            std::uint8_t delta[2];
            d.Take(delta, 2);
            x += delta[0];
            y += delta[1];
            if (x > w || y >= h) Invalid();
        } else {  // a literal block of `value` pixels, padded to 16 bits
            const std::size_t pixels = value;
            const std::size_t bytes = L.compression == TCompression::Rle8   ? pixels
                                      : L.compression == TCompression::Rle4 ? (pixels + 1) / 2
                                                                            : pixels * 3;
            if (x + value > w) Invalid();
            d.Take(literal, bytes);
            std::uint8_t* dst = row() + 3 * x;
            for (std::size_t i = 0; i < pixels; ++i) {
                if (L.compression == TCompression::Rle24) {
                    std::memcpy(dst + 3 * i, &literal[3 * i], 3);
                } else {
                    int index = L.compression == TCompression::Rle8 ? literal[i]
                                : i & 1                             ? literal[i / 2] & 15
                                                                    : literal[i / 2] >> 4;
                    std::memcpy(dst + 3 * i, &L.palette[index * 3], 3);
                }
            }
            d.Drop(bytes & 1);  // the padding byte, which the last block may lack
            x += value;
        }
    }
}

// The bytes already read for the headers, then the rest of the file.
class TChainSource : public TByteSource {
public:
    TChainSource(std::span<const std::uint8_t> first, TByteSource& rest) : first_(first), rest_(rest) {}
    std::size_t Read(std::uint8_t* dst, std::size_t n) override {
        if (!first_.empty()) {
            std::size_t take = std::min(n, first_.size());
            std::memcpy(dst, first_.data(), take);
            first_ = first_.subspan(take);
            return take;
        }
        return rest_.Read(dst, n);
    }
    std::uint64_t Remaining() const override { return first_.size() + rest_.Remaining(); }

private:
    std::span<const std::uint8_t> first_;
    TByteSource& rest_;
};

// Enough for the largest header, the bit-field masks and a full palette.
constexpr std::size_t kHeaderBytes = 2048;

}  // namespace

TBitmap DecodeBmp(TByteSource& in, std::vector<std::string>* warnings) {
    const std::uint64_t fileSize = in.Remaining();
    std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kHeaderBytes)));
    if (!in.ReadFull(head.data(), head.size())) Invalid();
    const TBmpLayout L = ParseHeaders(head, fileSize);

    // Position the source at the pixel data.
    TChainSource rest(std::span<const std::uint8_t>(head).subspan(std::min<std::size_t>(head.size(), L.pixelOffset)), in);
    if (L.pixelOffset > head.size() && !in.Skip(L.pixelOffset - head.size())) Invalid();

    if (L.compression == TCompression::Jpeg) {
        TLimitedSource embedded(rest, L.pixelBytes);
        return DecodeJpeg(embedded, warnings);
    }

    const bool rle = L.RunLength();
    // Run-length data can leave most of a picture undefined, so a tiny file
    // may claim a huge one; allow generous compression but not absurd ratios.
    if (rle && L.width * L.height > std::max<std::int64_t>(std::int64_t{1} << 22,
                                                           static_cast<std::int64_t>(L.pixelBytes) * 1024))
        Invalid();
    if (!rle) {
        // The last row may lack its padding; anything shorter is a cut-off file.
        if (RowStride(L) * (L.height - 1) + (L.width * L.bpp + 7) / 8 > static_cast<std::int64_t>(L.pixelBytes))
            Invalid();
    }

    if (rle) {
        TBitmap out(static_cast<int>(L.width), static_cast<int>(L.height));  // skipped pixels stay black
        DecodeRunLength(L, rest, out);
        return out;
    }
    TBitmap out = TBitmap::Uninitialized(static_cast<int>(L.width), static_cast<int>(L.height));
    DecodeRows(L, rest, out);
    return out;
}

TBitmap DecodeBmp(std::span<const std::uint8_t> file, std::vector<std::string>* warnings) {
    TMemorySource source(file);
    return DecodeBmp(source, warnings);
}

void EncodeBmp(const TBitmap& bmp, TByteSink& sink) {
    // A 0-pixel side is no valid BMP for most readers, this program's own
    // included, so such a file could never be opened again.
    if (bmp.Empty()) throw EVelumioError("图像为空 (" + std::to_string(bmp.Width()) + " × " + std::to_string(bmp.Height()) +
                                            ")，无法保存为 BMP 文件");
    const std::size_t w = static_cast<std::size_t>(bmp.Width()), h = static_cast<std::size_t>(bmp.Height());
    const std::size_t row = (w * 3 + 3) & ~std::size_t{3};
    const std::size_t imageSize = row * h, offset = 14 + 40, fileSize = offset + imageSize;
    if (fileSize > 0xFFFFFFFFu) throw EVelumioError("图像过大，无法保存为 BMP 文件");

    std::uint8_t header[offset] = {};
    auto put16 = [&](std::size_t at, std::uint32_t v) {
        header[at] = static_cast<std::uint8_t>(v);
        header[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    header[0] = 'B';
    header[1] = 'M';
    put32(2, static_cast<std::uint32_t>(fileSize));
    put32(10, static_cast<std::uint32_t>(offset));
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(w));
    put32(22, static_cast<std::uint32_t>(h));
    put16(26, 1);
    put16(28, 24);
    put32(34, static_cast<std::uint32_t>(imageSize));
    sink.Write(header, offset);
    const std::uint8_t zeros[3] = {};
    for (std::size_t y = 0; y < h; ++y) {
        sink.Write(bmp.ScanLine(static_cast<int>(h - 1 - y)), w * 3);
        sink.Write(zeros, row - w * 3);
    }
}

std::vector<std::uint8_t> EncodeBmp(const TBitmap& bmp) {
    TVectorSink sink;
    EncodeBmp(bmp, sink);
    return std::move(sink.Bytes());
}
