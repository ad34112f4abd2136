// TBitmap: the program's one picture type. A W x H, 24-bit picture whose rows
// run top to bottom, each pixel three bytes in the order blue, green, red.
//
// Rows are padded to a multiple of 4 bytes and the buffer is 64-byte aligned,
// so the GUI can wrap a bitmap as a BGR888 image without copying it and the
// SIMD code can load rows freely.
//
// Copies are cheap: a copy shares the pixel buffer (the reference count is
// atomic, so holders on different threads may copy, read and drop it freely),
// and the first non-const ScanLine() or Bits() of a bitmap whose buffer is
// shared copies the buffer first (detaches). Each holder therefore sees its
// own pixels, as if every copy had been a full one. Two rules follow:
// - a row pointer from non-const access is valid for writing only while no
//   copy of the bitmap is made; take it again after copying;
// - code that hands rows to worker threads takes the non-const pointers (or
//   calls Detach()) on the calling thread before the threads start.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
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
    TBitmap(const TBitmap& other) noexcept;
    TBitmap(TBitmap&& other) noexcept;
    TBitmap& operator=(const TBitmap& other) noexcept;
    TBitmap& operator=(TBitmap&& other) noexcept;
    ~TBitmap() { Release(); }

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }

    // Resizing keeps the pixels that fit (top-left anchored); new pixels are
    // black. Throws EVelumioError for a negative or too large size, leaving
    // the bitmap as it was.
    void SetWidth(int width) { SetSize(width, height_); }
    void SetHeight(int height) { SetSize(width_, height); }
    void SetSize(int width, int height);

    // Row y (0 = top): 3 * Width() bytes of B, G, R, then padding. The
    // non-const forms detach a shared buffer first; code that only reads
    // should use the const forms (std::as_const) so that nothing is copied.
    std::uint8_t* ScanLine(int y) {
        Detach();
        return data_ + static_cast<std::ptrdiff_t>(y) * stride_;
    }
    const std::uint8_t* ScanLine(int y) const { return data_ + static_cast<std::ptrdiff_t>(y) * stride_; }

    // Bytes from one row to the next (a multiple of 4).
    std::ptrdiff_t Stride() const { return stride_; }
    std::uint8_t* Bits() {
        Detach();
        return data_;
    }
    const std::uint8_t* Bits() const { return data_; }

    // Gives this bitmap a buffer of its own now, copying the pixels if they
    // are shared (a no-op otherwise). Throws EVelumioError, the bitmap
    // unchanged, when the copy cannot be allocated.
    void Detach() {
        if (block_ && block_->refs.load(std::memory_order_acquire) != 1) DetachShared();
    }
    // True while another bitmap holds the same pixel buffer.
    bool IsShared() const { return block_ && block_->refs.load(std::memory_order_acquire) != 1; }

    // True when both have the same size and the same pixel bytes (padding is
    // not compared).
    bool SamePixels(const TBitmap& other) const;

    // Throws EVelumioError unless width x height is a size a bitmap may have.
    static void CheckSize(std::int64_t width, std::int64_t height);
    static std::ptrdiff_t StrideFor(int width) { return (static_cast<std::ptrdiff_t>(width) * 3 + 3) & ~std::ptrdiff_t{3}; }

private:
    // The head of every pixel buffer, in the same allocation: the pixels
    // start kHeadBytes after it.
    struct TBlock {
        std::atomic<long> refs;
        void* mapping;           // what to give back: the malloc block or the mapping
        std::size_t mappedBytes;  // 0 for a malloc block
    };
    // Allocates a buffer of `bytes` pixel bytes with one reference; zero:
    // every byte zero, else only the slack past `bytes`.
    static TBlock* Allocate(std::size_t bytes, bool zero);
    static std::uint8_t* PixelsOf(TBlock* block);
    static void Unref(TBlock* block) noexcept;
    void Release() noexcept;
    void DetachShared();
    std::size_t BufferBytes() const { return static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height_); }

    int width_ = 0;
    int height_ = 0;
    std::ptrdiff_t stride_ = 0;
    TBlock* block_ = nullptr;
    std::uint8_t* data_ = nullptr;
};
