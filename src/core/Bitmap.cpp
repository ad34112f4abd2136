#include "Bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
constexpr std::size_t kAlign = 64;
}

void TBitmap::FreeAligned::operator()(std::uint8_t* p) const noexcept { std::free(p); }

TBitmap::Buffer TBitmap::Allocate(std::size_t bytes, bool zero) {
    if (bytes == 0) return Buffer();
    // Round up so aligned_alloc's size rule holds; the slack also lets vector
    // code load a full register at the end of the last row.
    std::size_t rounded = (bytes + kAlign + kAlign - 1) / kAlign * kAlign;
    auto* p = static_cast<std::uint8_t*>(std::aligned_alloc(kAlign, rounded));
    if (!p) throw EVelumioError("内存不足，无法分配 " + std::to_string(bytes / (1024 * 1024)) + " MB 的图像");
    if (zero) std::memset(p, 0, rounded);
    else std::memset(p + bytes, 0, rounded - bytes);  // the slack past the last row
    return Buffer(p);
}

void TBitmap::CheckSize(std::int64_t width, std::int64_t height) {
    if (width < 0 || height < 0)
        throw EVelumioError("图像尺寸无效 (" + std::to_string(width) + " × " + std::to_string(height) + ")");
    if (width > kMaxPixels || height > kMaxPixels || width * height > kMaxPixels)
        throw EVelumioError("图像过大 (" + std::to_string(width) + " × " + std::to_string(height) +
                            ")，上限为 500 百万像素");
}

TBitmap::TBitmap(int width, int height) { SetSize(width, height); }

TBitmap TBitmap::Uninitialized(int width, int height) {
    CheckSize(width, height);
    TBitmap bitmap;
    bitmap.stride_ = StrideFor(width);
    bitmap.data_ = Allocate(static_cast<std::size_t>(bitmap.stride_) * static_cast<std::size_t>(height), false);
    bitmap.width_ = width;
    bitmap.height_ = height;
    const std::size_t row = static_cast<std::size_t>(width) * 3, pad = static_cast<std::size_t>(bitmap.stride_) - row;
    if (pad)
        for (int y = 0; y < height; ++y) std::memset(bitmap.ScanLine(y) + row, 0, pad);
    return bitmap;
}

TBitmap::TBitmap(const TBitmap& other) { *this = other; }

TBitmap::TBitmap(TBitmap&& other) noexcept
    : width_(other.width_), height_(other.height_), stride_(other.stride_), data_(std::move(other.data_)) {
    other.width_ = other.height_ = 0;
    other.stride_ = 0;
}

TBitmap& TBitmap::operator=(const TBitmap& other) {
    if (this == &other) return *this;
    std::size_t bytes = static_cast<std::size_t>(other.stride_) * static_cast<std::size_t>(other.height_);
    Buffer fresh = Allocate(bytes, false);  // every byte is copied over
    if (bytes) std::memcpy(fresh.get(), other.data_.get(), bytes);
    data_ = std::move(fresh);
    width_ = other.width_;
    height_ = other.height_;
    stride_ = other.stride_;
    return *this;
}

TBitmap& TBitmap::operator=(TBitmap&& other) noexcept {
    if (this == &other) return *this;
    data_ = std::move(other.data_);
    width_ = other.width_;
    height_ = other.height_;
    stride_ = other.stride_;
    other.width_ = other.height_ = 0;
    other.stride_ = 0;
    return *this;
}

void TBitmap::SetSize(int width, int height) {
    CheckSize(width, height);
    if (width == width_ && height == height_) return;
    std::ptrdiff_t stride = StrideFor(width);
    Buffer fresh = Allocate(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    int keepW = std::min(width, width_), keepH = std::min(height, height_);
    for (int y = 0; y < keepH; ++y)
        std::memcpy(fresh.get() + y * stride, ScanLine(y), static_cast<std::size_t>(keepW) * 3);
    data_ = std::move(fresh);
    width_ = width;
    height_ = height;
    stride_ = stride;
}

bool TBitmap::SamePixels(const TBitmap& other) const {
    if (width_ != other.width_ || height_ != other.height_) return false;
    std::size_t row = static_cast<std::size_t>(width_) * 3;
    for (int y = 0; y < height_; ++y)
        if (std::memcmp(ScanLine(y), other.ScanLine(y), row) != 0) return false;
    return true;
}
