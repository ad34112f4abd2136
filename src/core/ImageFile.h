// Opening and saving pictures by file name: the reader chosen by the name's
// own extension, the saved name's extension rule, and atomic saving.
#pragma once

#include "Bitmap.h"
#include "FileIO.h"
#include "JpegCodec.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class TImageFormat { Jpeg = 1, Bmp = 2 };  // the save dialog's file types 1 and 2

// The extension of the file name itself (never of a folder), without its
// dot, as written; empty when the name has none.
std::string FileExtension(const std::string& path);

// The format a name's extension stands for, compared without regard to case:
// "bmp" BMP, "jpg" and "jpeg" JPEG; nothing for any other.
std::optional<TImageFormat> FormatFromName(const std::string& path);

// Reads a picture; the reader is chosen by FormatFromName, and any other
// extension throws "未知图片文件扩展(.%s)" before the file is touched.
// Throws EVelumioError with the user's message: "无法打开文件 %s",
// "位图图像无效", "JPEG 错误 #%d" or a size-limit message (the first and
// the third as EDetailedError with the cause). The file is decoded as it is
// read. A JPEG's warnings (data that ends early, damaged data) go to
// `warnings` when given.
TBitmap LoadPicture(const std::string& path, std::vector<std::string>* warnings = nullptr);

// The name Save writes to: ".jpg" (Jpeg) or ".bmp" (Bmp) is appended unless
// the file name itself already ends with it, compared without regard to case.
std::string SaveTargetName(const std::string& chosen, TImageFormat format);

// The file's bytes: uncompressed 24-bit BMP, or JPEG of quality 85 (with
// the given metadata markers; BMP carries none).
void EncodePicture(const TBitmap& bmp, TImageFormat format, TByteSink& sink, const TJpegMarkers& markers = {});
std::vector<std::uint8_t> EncodePicture(const TBitmap& bmp, TImageFormat format, const TJpegMarkers& markers = {});

// Encodes bmp and writes it to path (the final name, already through
// SaveTargetName) with WriteFileAtomically, encoding straight into the
// temporary file: an existing file is replaced without a question (unless
// it is read-only), a symbolic link keeps pointing at the new file, and on
// failure the old file stays untouched and no partial or temporary file is
// left. Throws "无法创建文件 %s" or a write-error message.
void SavePicture(const TBitmap& bmp, const std::string& path, TImageFormat format,
                 const TJpegMarkers& markers = {});
