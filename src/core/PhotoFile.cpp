// exiv2 does the EXIF work: the tag layout of cameras and phones (maker
// notes, GPS, sub-IFDs) is too varied to rewrite by hand safely.
#include "PhotoFile.h"

#include "Orientation.h"

#include <exiv2/exiv2.hpp>

#include <mutex>

namespace {

// exiv2's XMP toolkit is not thread-safe and velumio-cli opens several files
// at once; metadata is small, so one lock around every exiv2 call is enough.
std::mutex& Exiv2Lock() {
    // A function-local static, so the one mutex exists before its first use, even from another
    // thread; ReadPhotoMetadata and MarkersForSaving both hold it for all their exiv2 work.
    static std::mutex lock;
    return lock;
}

void QuietExiv2() {
    static std::once_flag once;
    // Runs once per process; callers already hold Exiv2Lock, so exiv2 is muted and its XMP parser
    // set up before any other exiv2 call.
    std::call_once(once, [] {
        // A damaged tag is not worth a line on the user's terminal.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

int ValidOrientation(const Exiv2::ExifData& exif) {
    auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    // A missing tag, or one with no values, counts as upright.
    if (it == exif.end() || it->count() == 0) return 1;
    const long value = it->toLong();
    // Out-of-range values fall back to 1: 0 or 9 gives 1, 6 stays 6.
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
}

// Sets a tag to the saved size only where the camera wrote one.
void UpdateIfPresent(Exiv2::ExifData& exif, const char* key, int value) {
    auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end()) return;
    // A short tag keeps its type while the size fits 16 bits; a width of 70000 is assigned as a
    // 32-bit value instead.
    if (it->typeId() == Exiv2::unsignedShort && value <= 0xFFFF) *it = static_cast<std::uint16_t>(value);
    else *it = static_cast<std::uint32_t>(value);
}

}  // namespace

TPhotoMetadata ReadPhotoMetadata(const std::string& path) {
    TPhotoMetadata metadata;
    std::lock_guard guard(Exiv2Lock());
    QuietExiv2();
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
        // A file exiv2 cannot open, or one that is not a JPEG, gives default metadata with
        // orientation 1.
        if (!image.get() || image->imageType() != Exiv2::ImageType::jpeg) return {};
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        if (!exif.empty()) {
            metadata.orientation = ValidOrientation(exif);
            Exiv2::Blob blob;
            // The EXIF is re-encoded from exiv2's parsed tags in the file's own byte order, or
            // little-endian when exiv2 reports none.
            Exiv2::ExifParser::encode(blob, image->byteOrder() == Exiv2::invalidByteOrder ? Exiv2::littleEndian
                                                                                        : image->byteOrder(),
                                      exif);
            metadata.exif.assign(blob.begin(), blob.end());
        }
        if (image->iccProfileDefined()) {
            const Exiv2::DataBuf* icc = image->iccProfile();
            metadata.icc.assign(icc->pData_, icc->pData_ + icc->size_);
        }
    } catch (const std::exception&) {
        // Any failure drops everything read so far.
        return {};
    }
    return metadata;
}

TPhoto OpenPhoto(const std::string& path, std::vector<std::string>* warnings) {
    TPhoto photo;
    photo.bitmap = LoadPicture(path, warnings);
    // The format comes from the file name, so only a name that means JPEG gets metadata.
    if (FormatFromName(path) != TImageFormat::Jpeg) return photo;
    photo.metadata = ReadPhotoMetadata(path);
    // Upright pictures skip the extra copy.
    if (photo.metadata.orientation != 1)
        photo.bitmap = ApplyExifOrientation(photo.bitmap, photo.metadata.orientation);
    return photo;
}

TJpegMarkers MarkersForSaving(const TPhotoMetadata& metadata, int width, int height) {
    TJpegMarkers markers;
    // The profile is kept even when the EXIF below is left out.
    markers.icc = metadata.icc;
    if (metadata.exif.empty()) return markers;
    std::lock_guard guard(Exiv2Lock());
    QuietExiv2();
    try {
        Exiv2::ExifData exif;
        const Exiv2::ByteOrder order =
            Exiv2::ExifParser::decode(exif, metadata.exif.data(), static_cast<std::uint32_t>(metadata.exif.size()));
        Exiv2::ExifThumb(exif).erase();
        auto orientation = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        // OpenPhoto has already turned the pixels upright.
        if (orientation != exif.end()) *orientation = static_cast<std::uint16_t>(1);
        UpdateIfPresent(exif, "Exif.Photo.PixelXDimension", width);
        UpdateIfPresent(exif, "Exif.Photo.PixelYDimension", height);
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, order == Exiv2::invalidByteOrder ? Exiv2::littleEndian : order, exif);
        // An oversized block is dropped here, because EncodeJpeg would throw on it.
        if (blob.size() <= kMaxJpegExifBytes) markers.exif.assign(blob.begin(), blob.end());
    } catch (const std::exception&) {
        markers.exif.clear();
    }
    return markers;
}

void SavePhoto(const TBitmap& bmp, const TPhotoMetadata& metadata, const std::string& path, TImageFormat format) {
    // The saved bitmap's own size is used, which differs from the opened one after a quarter turn.
    if (format == TImageFormat::Jpeg) SavePicture(bmp, path, format, MarkersForSaving(metadata, bmp.Width(), bmp.Height()));
    else SavePicture(bmp, path, format);
}
