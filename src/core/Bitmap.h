// TBitmap: the program's one picture type. A W x H, 24-bit picture whose rows
// run top to bottom, each pixel three bytes in the order blue, green, red.
//
// Rows are padded to a multiple of 4 bytes and the buffer is 64-byte aligned,
// so the GUI can wrap a bitmap as a BGR888 image without copying it and the
// SIMD code can load rows freely. Copying a bitmap copies its pixels: two
// bitmaps never share storage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

// Every error the core raises: the message is the UTF-8 text shown to the
// user as it stands.
class EVelumioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TBitmap {
public:
    // Documented limit: 500 megapixels (1.5 GB of pixels). Larger sizes, from
    // a file header or a user's entry, are refused before anything is
    // allocated.
    static constexpr std::int64_t kMaxPixels = 500'000'000;

    TBitmap() = default;
    TBitmap(int width, int height);  // zero-filled
    // A bitmap whose pixels the caller is about to write in full: the pixel
    // bytes are left as the allocator gives them (the row padding is zero),
    // which spares a pass over memory that would be overwritten anyway.
    static TBitmap Uninitialized(int width, int height);
    TBitmap(const TBitmap& other);
    TBitmap(TBitmap&& other) noexcept;
    TBitmap& operator=(const TBitmap& other);
    TBitmap& operator=(TBitmap&& other) noexcept;
    ~TBitmap() = default;

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }

    // Resizing keeps the pixels that fit (top-left anchored); new pixels are
    // black. Throws EVelumioError for a negative or too large size, leaving
    // the bitmap as it was.
    void SetWidth(int width) { SetSize(width, height_); }
    void SetHeight(int height) { SetSize(width_, height); }
    void SetSize(int width, int height);

    // Row y (0 = top): 3 * Width() bytes of B, G, R, then padding.
    std::uint8_t* ScanLine(int y) { return data_.get() + static_cast<std::ptrdiff_t>(y) * stride_; }
    const std::uint8_t* ScanLine(int y) const { return data_.get() + static_cast<std::ptrdiff_t>(y) * stride_; }

    // Bytes from one row to the next (a multiple of 4).
    std::ptrdiff_t Stride() const { return stride_; }
    std::uint8_t* Bits() { return data_.get(); }
    const std::uint8_t* Bits() const { return data_.get(); }

    // True when both have the same size and the same pixel bytes (padding is
    // not compared).
    bool SamePixels(const TBitmap& other) const;

    // Throws EVelumioError unless width x height is a size a bitmap may have.
    static void CheckSize(std::int64_t width, std::int64_t height);
    static std::ptrdiff_t StrideFor(int width) { return (static_cast<std::ptrdiff_t>(width) * 3 + 3) & ~std::ptrdiff_t{3}; }

private:
    struct FreeAligned {
        void operator()(std::uint8_t* p) const noexcept;
    };
    using Buffer = std::unique_ptr<std::uint8_t[], FreeAligned>;
    static Buffer Allocate(std::size_t bytes, bool zero = true);

    int width_ = 0;
    int height_ = 0;
    std::ptrdiff_t stride_ = 0;
    Buffer data_;
};
