// Pictures by file name. The rules look at the file name alone: a folder
// called old.bmp must not decide how the photograph inside it is read, and a
// name must never carry one format's extension over the other's data.
#include "ImageFile.h"

#include "BmpCodec.h"
#include "JpegCodec.h"

#include <memory>

namespace {

// The quality EncodePicture hands to EncodeJpeg for every JPEG it writes.
constexpr int kJpegQuality = 85;

// Only '/' separates folders; with no slash the whole path is the name, so "a/b.c" gives "b.c".
std::string FileNamePart(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Only A to Z are lowered; UTF-8 bytes stay as they are, so a non-ASCII extension never matches a
// format.
std::string AsciiLower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

std::string FileExtension(const std::string& path) {
    std::string name = FileNamePart(path);
    // The last dot of the name alone: "photo.tar.JPG" gives "JPG", ".bmp" gives "bmp", and
    // "dir.x/name" gives an empty extension.
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::optional<TImageFormat> FormatFromName(const std::string& path) {
    std::string ext = AsciiLower(FileExtension(path));
    if (ext == "bmp") return TImageFormat::Bmp;
    if (ext == "jpg" || ext == "jpeg") return TImageFormat::Jpeg;
    return std::nullopt;
}

TBitmap LoadPicture(const std::string& path, std::vector<std::string>* warnings) {
    std::optional<TImageFormat> format = FormatFromName(path);
    // The extension is checked before TFileSource opens anything, so an unknown one throws without
    // touching the file.
    if (!format) throw EVelumioError("未知图片文件扩展(." + FileExtension(path) + ")");
    // The source, with its 64 KiB buffer, lives on the heap rather than on the stack.
    auto source = std::make_unique<TFileSource>(path);
    return *format == TImageFormat::Bmp ? DecodeBmp(*source, warnings) : DecodeJpeg(*source, warnings);
}

std::string SaveTargetName(const std::string& chosen, TImageFormat format) {
    const std::string ext = format == TImageFormat::Jpeg ? ".jpg" : ".bmp";
    std::string name = AsciiLower(FileNamePart(chosen));
    // A case-blind suffix test on the file name: "Shot.JPG" stays as it is, while "shot.jpeg"
    // saved as Jpeg becomes "shot.jpeg.jpg".
    bool hasIt = name.size() >= ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0;
    return hasIt ? chosen : chosen + ext;
}

void EncodePicture(const TBitmap& bmp, TImageFormat format, TByteSink& sink, const TJpegMarkers& markers) {
    // Every format other than Jpeg is written as BMP, and the markers are then ignored.
    if (format == TImageFormat::Jpeg)
        EncodeJpeg(bmp, kJpegQuality, sink, markers);
    else
        EncodeBmp(bmp, sink);
}

std::vector<std::uint8_t> EncodePicture(const TBitmap& bmp, TImageFormat format, const TJpegMarkers& markers) {
    TVectorSink sink;
    EncodePicture(bmp, format, sink, markers);
    return std::move(sink.Bytes());
}

void SavePicture(const TBitmap& bmp, const std::string& path, TImageFormat format, const TJpegMarkers& markers) {
    // Encoding runs inside the atomic write, so anything the encoder throws leaves the old file as
    // it was and removes the temporary file.
    WriteFileAtomically(path, [&](TByteSink& sink) { EncodePicture(bmp, format, sink, markers); });
}
