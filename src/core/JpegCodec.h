// JPEG files through libjpeg: reading into a 24-bit TBitmap and writing at a
// fixed quality, both with the floating-point DCT.
#pragma once

#include "Bitmap.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// "JPEG 错误 #%d" with libjpeg's message number.
std::string JpegErrorMessage(int code);

// Decodes at full size with libjpeg's defaults except the floating-point
// inverse DCT. A grey-scale file goes through libjpeg's one-pass quantiser
// (236 levels, Floyd-Steinberg) and comes out with three equal channels; a
// CMYK or YCCK file is converted to RGB (Adobe's inverted CMYK when the file
// carries Adobe's marker, as Adobe's applications write it). Warnings are
// ignored, so data that ends early opens with what libjpeg fills in; errors
// throw EVelumioError(JpegErrorMessage(code)). The size is checked against
// TBitmap's limit, and a large picture against the file's length (a tiny
// file cannot hold hundreds of megapixels), before the pixels are
// allocated. Metadata is not applied.
TBitmap DecodeJpeg(std::span<const std::uint8_t> file);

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
// An empty picture, which JPEG cannot hold, and an EXIF block larger than
// kMaxJpegExifBytes throw EVelumioError.
std::vector<std::uint8_t> EncodeJpeg(const TBitmap& bmp, int quality = 85, const TJpegMarkers& markers = {});
