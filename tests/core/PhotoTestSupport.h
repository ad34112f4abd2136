// Photographs for the orientation and metadata tests: a picture whose four
// quadrants have four flat colours (so a turn or mirror shows through JPEG
// coding), EXIF tags and ICC profiles set with exiv2 and read back with
// exiv2 and libjpeg, independently of the code under test.
#pragma once

#include "Bitmap.h"

#include <exiv2/exiv2.hpp>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace phototest {

// Top-left red, top-right green, bottom-left blue, bottom-right white.
inline TBitmap QuadrantPicture(int width, int height) {
    TBitmap b(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2, bottom = y >= height / 2;
            const bool red = right == bottom, green = right, blue = bottom;  // R, G, B, W
            std::uint8_t* p = b.ScanLine(y) + 3 * x;
            p[0] = blue ? 230 : 20, p[1] = green ? 230 : 20, p[2] = red ? 230 : 20;
        }
    return b;
}

// The quadrants' colours, read at their centres, as four letters in the
// order top-left, top-right, bottom-left, bottom-right ('?' if unclear).
inline std::string Quadrants(const TBitmap& b) {
    std::string out;
    for (int q = 0; q < 4; ++q) {
        const int x = (q % 2 == 0 ? 1 : 3) * b.Width() / 4, y = (q < 2 ? 1 : 3) * b.Height() / 4;
        const std::uint8_t* p = b.ScanLine(y) + 3 * x;
        const bool bl = p[0] > 128, g = p[1] > 128, r = p[2] > 128;
        out += r && !g && !bl ? 'R' : !r && g && !bl ? 'G' : !r && !g && bl ? 'B' : r && g && bl ? 'W' : '?';
    }
    return out;
}

// Sets EXIF tags (key -> value as exiv2 parses it) in a JPEG file and keeps
// what else it holds.
inline void SetExif(const std::string& path, const std::map<std::string, std::string>& tags) {
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    for (const auto& [key, value] : tags) exif[key].setValue(value);
    image->writeMetadata();
}

inline Exiv2::ExifData ReadExif(const std::string& path) {
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    return image->exifData();
}

inline std::string Tag(const Exiv2::ExifData& exif, const char* key) {
    auto it = exif.findKey(Exiv2::ExifKey(key));
    return it == exif.end() ? std::string("(none)") : it->toString();
}

// An ICC-shaped profile of the given size: its header states the size and
// carries the 'acsp' signature; the rest is a pattern.
inline std::vector<std::uint8_t> FakeIccProfile(std::size_t size) {
    std::vector<std::uint8_t> icc(size);
    for (std::size_t i = 0; i < size; ++i) icc[i] = static_cast<std::uint8_t>(i * 31 + 7);
    icc[0] = static_cast<std::uint8_t>(size >> 24), icc[1] = static_cast<std::uint8_t>(size >> 16);
    icc[2] = static_cast<std::uint8_t>(size >> 8), icc[3] = static_cast<std::uint8_t>(size);
    icc[36] = 'a', icc[37] = 'c', icc[38] = 's', icc[39] = 'p';
    return icc;
}

// The ICC profile of a JPEG file as libjpeg reassembles it; empty if none.
inline std::vector<std::uint8_t> ReadIccWithLibjpeg(const std::string& path) {
    std::vector<std::uint8_t> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    JOCTET* data = nullptr;
    unsigned int length = 0;
    if (jpeg_read_icc_profile(&cinfo, &data, &length)) {
        out.assign(data, data + length);
        std::free(data);
    }
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    return out;
}

// How the upright picture's quadrants read for each Orientation value of a
// QuadrantPicture stored as it is ("RGBW"), and whether width and height
// swap. Worked out from the tag's definition: where the stored first row
// and first column end up.
struct TOrientationCase {
    int orientation;
    const char* upright;
    bool swaps;
};
inline const TOrientationCase kOrientationCases[] = {
    {1, "RGBW", false},  // as stored
    {2, "GRWB", false},  // mirrored left-right
    {3, "WBGR", false},  // half turn
    {4, "BWRG", false},  // mirrored top-bottom
    {5, "RBGW", true},   // transposed
    {6, "BRWG", true},   // quarter turn clockwise
    {7, "WGBR", true},   // transverse
    {8, "GWRB", true},   // quarter turn counter-clockwise
};

}  // namespace phototest
