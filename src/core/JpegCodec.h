// JPEG files through libjpeg: reading into a 24-bit TBitmap and writing at a
// fixed quality, both with the floating-point DCT, streamed from and to the
// file.
#pragma once

#include "ByteStream.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// "JPEG 错误 #%d" with libjpeg's message number.
std::string JpegErrorMessage(int code);

// The most decoding work a file may ask for, in scans times pixels: a dozen
// scans of a 500-megapixel picture. Every real photograph fits (a
// progressive one has about ten scans), while a crafted file with hundreds
// of scans over a huge claimed size is refused within seconds.
inline constexpr std::int64_t kJpegWorkBudget = std::int64_t{12} * 500'000'000;

// Decodes at full size with libjpeg's defaults except the floating-point
// inverse DCT, reading the source as the decoder needs it. A grey-scale file
// goes through libjpeg's one-pass quantiser (236 levels, Floyd-Steinberg)
// and comes out with three equal channels; a CMYK or YCCK file is converted
// to RGB (Adobe's inverted CMYK when the file carries Adobe's marker, as
// Adobe's applications write it). Warnings are not errors, so data that ends
// early opens with what libjpeg fills in; libjpeg's own text of each
// distinct warning goes to `warnings` when given. Errors throw
// EDetailedError(JpegErrorMessage(code), libjpeg's text); so does a bogus
// progression (a scan that repeats or contradicts an earlier one), which
// libjpeg only warns about. A file whose scans add up to more than
// kJpegWorkBudget is refused with its own message. The size is checked
// against TBitmap's limit before anything large is allocated. Metadata is
// not applied.
TBitmap DecodeJpeg(TByteSource& source, std::vector<std::string>* warnings = nullptr);
TBitmap DecodeJpeg(std::span<const std::uint8_t> file, std::vector<std::string>* warnings = nullptr);

// Metadata markers the encoder writes right after the JFIF header: an EXIF
// block (the TIFF structure, without the "Exif\0\0" prefix, which the
// encoder adds) as APP1, and an ICC profile split into APP2 chunks. Empty
// parts are left out, so no markers means the plain encoder's bytes.
struct TJpegMarkers {
    std::vector<std::uint8_t> exif;
    std::vector<std::uint8_t> icc;
    bool Empty() const { return exif.empty() && icc.empty(); }
};

// The largest EXIF block one APP1 marker can carry.
inline constexpr std::size_t kMaxJpegExifBytes = 65533 - 6;

// Encodes with jpeg_set_defaults (JFIF, YCbCr 4:2:0, standard Huffman tables,
// sequential), the given quality with baseline-limited tables and the
// floating-point forward DCT: without markers, the same bytes as
// `cjpeg -quality Q -baseline -dct float` of the picture as a 24-bit BMP.
// The bytes go to the sink as they are made; whatever the sink throws is
// thrown on. An empty picture, which JPEG cannot hold, and an EXIF block
// larger than kMaxJpegExifBytes throw EVelumioError.
void EncodeJpeg(const TBitmap& bmp, int quality, TByteSink& sink, const TJpegMarkers& markers = {});
std::vector<std::uint8_t> EncodeJpeg(const TBitmap& bmp, int quality = 85, const TJpegMarkers& markers = {});
