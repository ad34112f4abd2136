// BMP files: reading every common variant into a 24-bit TBitmap, writing the
// plain uncompressed 24-bit form.
#pragma once

#include "ByteStream.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The message for any file the BMP reader cannot make sense of.
inline constexpr const char* kInvalidBmpMessage = "位图图像无效";

// Reads Windows BMP (header versions 3 to 5, including the 52- and 56-byte
// ones) and OS/2 BMP (1.x, 2.x and the first image of a bitmap array): 1, 2,
// 4, 8, 16, 24 and 32 bits per pixel, bottom-up or top-down, palettes, bit
// fields (with or without alpha, which is dropped), RLE4, RLE8, RLE24 and an
// embedded JPEG. Pixels that a run-length file skips are black, and so are
// palette indices beyond the palette.
//
// Throws EVelumioError: kInvalidBmpMessage for anything malformed or
// unsupported, including pixel data that ends early; TBitmap's size-limit
// message for a picture beyond the documented limit. Nothing is allocated
// before the header's size has passed both checks. The source is read from
// start to end once, a row at a time; its Remaining() must be the file's
// length. An embedded JPEG's warnings go to `warnings` (see DecodeJpeg).
TBitmap DecodeBmp(TByteSource& source, std::vector<std::string>* warnings = nullptr);
TBitmap DecodeBmp(std::span<const std::uint8_t> file, std::vector<std::string>* warnings = nullptr);

// The uncompressed 24-bit file: 14-byte file header, 40-byte information
// header (positive height, resolution and colour counts zero), rows from the
// bottom up, each padded with zeros to a multiple of 4 bytes. The bytes go
// to the sink a row at a time. An empty picture throws EVelumioError: no BMP
// reader would take the file.
void EncodeBmp(const TBitmap& bmp, TByteSink& sink);
std::vector<std::uint8_t> EncodeBmp(const TBitmap& bmp);
