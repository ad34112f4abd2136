// Photographs as cameras and phones write them: opening applies the EXIF
// orientation so the picture is upright, and the metadata that describes the
// photograph (its EXIF and its colour profile) is kept for saving as JPEG.
// The GUI and velumio-cli both open and save through here, so they agree.
#pragma once

#include "ImageFile.h"
#include "JpegCodec.h"

#include <cstdint>
#include <string>
#include <vector>

// What a JPEG carried besides its pixels. A BMP carries nothing.
struct TPhotoMetadata {
    int orientation = 1;             // the EXIF Orientation tag as found (1..8; 1 when absent or invalid)
    std::vector<std::uint8_t> exif;  // the EXIF block as stored (TIFF structure), empty when none
    std::vector<std::uint8_t> icc;   // the ICC profile, empty when none
    bool Empty() const { return exif.empty() && icc.empty(); }
};

struct TPhoto {
    TBitmap bitmap;  // upright: the orientation is already applied
    TPhotoMetadata metadata;
};

// Reads the metadata of a JPEG file with exiv2. Metadata that cannot be read
// (damaged, unsupported, not a JPEG) counts as none: it never stops an Open.
TPhotoMetadata ReadPhotoMetadata(const std::string& path);

// Opens a picture as LoadPicture does (same errors, same reader choice,
// the decoder's warnings to `warnings`) and, for a JPEG, reads its metadata
// and turns the pixels upright.
TPhoto OpenPhoto(const std::string& path, std::vector<std::string>* warnings = nullptr);

// The markers a JPEG saved from a picture of width x height gets: the ICC
// profile as it came, and the EXIF with the orientation set to 1 (the pixels
// are upright now), the thumbnail dropped (it would be stale) and the pixel
// dimensions made the saved ones. EXIF that cannot be rewritten, or that no
// longer fits one marker, is left out; the profile is kept all the same.
TJpegMarkers MarkersForSaving(const TPhotoMetadata& metadata, int width, int height);

// Saves as SavePicture does; a JPEG also gets MarkersForSaving, a BMP none.
void SavePhoto(const TBitmap& bmp, const TPhotoMetadata& metadata, const std::string& path, TImageFormat format);
