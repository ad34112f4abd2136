#include "Bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {
constexpr std::size_t kAlign = 64;
constexpr std::size_t kHeadBytes = kAlign;  // the block head, keeping the pixels aligned

#ifdef __linux__
// Photographs get buffers of their own mapping, aligned to and asking for
// 2 MB pages. A fresh 72 MB buffer then costs 36 page faults instead of
// 18000, and its first write (a copy, a decode, an engine's output) runs at
// close to memcpy speed instead of several times slower; giving it back is
// one cheap unmap. Smaller buffers stay with malloc.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kMapAtLeast = 4 * kHugePage;
#endif

std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

[[noreturn]] void OutOfMemory(std::size_t bytes) {
    throw EVelumioError("内存不足，无法分配 " + std::to_string(bytes / (1024 * 1024)) + " MB 的图像");
}
}  // namespace

std::uint8_t* TBitmap::PixelsOf(TBlock* block) {
    return block ? reinterpret_cast<std::uint8_t*>(block) + kHeadBytes : nullptr;
}

TBitmap::TBlock* TBitmap::Allocate(std::size_t bytes, bool zero) {
    if (bytes == 0) return nullptr;
    // The slack after the last row lets vector code load a full register
    // there; it is always zero.
    const std::size_t total = kHeadBytes + RoundUp(bytes + kAlign, kAlign);
    void* mapping = nullptr;
    std::size_t mappedBytes = 0;
    std::uint8_t* start = nullptr;
    bool zeroed = false;
#ifdef __linux__
    if (total >= kMapAtLeast) {
        mappedBytes = RoundUp(total, kHugePage) + kHugePage;  // room to align the start
        mapping = mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED) OutOfMemory(bytes);
        start = reinterpret_cast<std::uint8_t*>(
            RoundUp(reinterpret_cast<std::uintptr_t>(mapping), kHugePage));
        madvise(start, RoundUp(total, kHugePage), MADV_HUGEPAGE);  // advice only: failure costs speed, not pixels
        zeroed = true;  // fresh anonymous pages read as zero
    }
#endif
    if (!start) {
        mappedBytes = 0;
        start = static_cast<std::uint8_t*>(std::aligned_alloc(kAlign, total));
        if (!start) OutOfMemory(bytes);
        mapping = start;
    }
    auto* block = new (start) TBlock{{1}, mapping, mappedBytes};
    std::uint8_t* pixels = PixelsOf(block);
    if (!zeroed) {
        if (zero) std::memset(pixels, 0, total - kHeadBytes);
        else std::memset(pixels + bytes, 0, total - kHeadBytes - bytes);
    }
    return block;
}

void TBitmap::Unref(TBlock* block) noexcept {
    if (!block || block->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    void* mapping = block->mapping;
    const std::size_t mappedBytes = block->mappedBytes;
    block->~TBlock();
#ifdef __linux__
    if (mappedBytes) {
        munmap(mapping, mappedBytes);
        return;
    }
#endif
    std::free(mapping);
}

void TBitmap::Release() noexcept {
    Unref(block_);
    block_ = nullptr;
    data_ = nullptr;
}

void TBitmap::DetachShared() {
    const std::size_t bytes = BufferBytes();
    TBlock* own = Allocate(bytes, false);  // every pixel byte is copied over
    std::memcpy(PixelsOf(own), data_, bytes);
    Unref(block_);
    block_ = own;
    data_ = PixelsOf(own);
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
    bitmap.width_ = width;
    bitmap.height_ = height;
    bitmap.block_ = Allocate(bitmap.BufferBytes(), false);
    bitmap.data_ = PixelsOf(bitmap.block_);
    const std::size_t row = static_cast<std::size_t>(width) * 3, pad = static_cast<std::size_t>(bitmap.stride_) - row;
    if (pad)
        for (int y = 0; y < height; ++y) std::memset(bitmap.data_ + y * bitmap.stride_ + row, 0, pad);
    return bitmap;
}

TBitmap::TBitmap(const TBitmap& other) noexcept
    : width_(other.width_), height_(other.height_), stride_(other.stride_), block_(other.block_), data_(other.data_) {
    if (block_) block_->refs.fetch_add(1, std::memory_order_relaxed);
}

TBitmap::TBitmap(TBitmap&& other) noexcept
    : width_(other.width_), height_(other.height_), stride_(other.stride_), block_(other.block_), data_(other.data_) {
    other.width_ = other.height_ = 0;
    other.stride_ = 0;
    other.block_ = nullptr;
    other.data_ = nullptr;
}

TBitmap& TBitmap::operator=(const TBitmap& other) noexcept {
    if (other.block_) other.block_->refs.fetch_add(1, std::memory_order_relaxed);  // first: other may share ours
    Unref(block_);
    width_ = other.width_;
    height_ = other.height_;
    stride_ = other.stride_;
    block_ = other.block_;
    data_ = other.data_;
    return *this;
}

TBitmap& TBitmap::operator=(TBitmap&& other) noexcept {
    if (this == &other) return *this;
    Release();
    width_ = other.width_;
    height_ = other.height_;
    stride_ = other.stride_;
    block_ = other.block_;
    data_ = other.data_;
    other.width_ = other.height_ = 0;
    other.stride_ = 0;
    other.block_ = nullptr;
    other.data_ = nullptr;
    return *this;
}

void TBitmap::SetSize(int width, int height) {
    CheckSize(width, height);
    if (width == width_ && height == height_) return;
    const std::ptrdiff_t stride = StrideFor(width);
    TBlock* fresh = Allocate(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height), true);
    std::uint8_t* pixels = PixelsOf(fresh);
    // Reads only: a buffer shared with other bitmaps stays theirs, untouched.
    const int keepW = std::min(width, width_), keepH = std::min(height, height_);
    for (int y = 0; keepW > 0 && y < keepH; ++y)
        std::memcpy(pixels + y * stride, std::as_const(*this).ScanLine(y), static_cast<std::size_t>(keepW) * 3);
    Unref(block_);
    block_ = fresh;
    data_ = pixels;
    width_ = width;
    height_ = height;
    stride_ = stride;
}

bool TBitmap::SamePixels(const TBitmap& other) const {
    if (width_ != other.width_ || height_ != other.height_) return false;
    if (data_ == other.data_) return true;
    std::size_t row = static_cast<std::size_t>(width_) * 3;
    for (int y = 0; y < height_; ++y)
        if (std::memcmp(ScanLine(y), other.ScanLine(y), row) != 0) return false;
    return true;
}
