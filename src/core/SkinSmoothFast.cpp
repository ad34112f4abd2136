// The fast smoothing engine: the literal pipeline rescheduled as one stream
// over the image (see SkinSmoothFast.h). The hot loops are the row kernels of
// SkinSmoothKernels.cpp (and SkinSmoothVbmi.cpp where the CPU has AVX-512
// VBMI); this file decides which rows they see.
//
// Why a pass can be streamed: BoxBlurDiagonal(3) writes row y from rows u and
// l only. For y >= 3, u = y - 3 is already this pass's output and l is either
// y + 3, still as the previous pass left it, or (far edge) row H - y <= 3 of
// this pass's output. Neither is row y, so such a row is a plain function of
// two other rows, vectorisable across x. Only rows 0..2 (u = y) and, in very
// small images, rows with l = y read their own row while writing it; those
// are done pixel by pixel, exactly as defined.
#include "SkinSmoothFast.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <system_error>
#include <thread>

#include "SkinSmoothRows.h"

using namespace skinsmooth;

namespace {

constexpr int kRadius = 3;
constexpr int kPasses = 8;                         // BlurPasses(X, 7)
constexpr int kLag = kRadius;                      // pass p runs kLag rows behind pass p - 1
constexpr int kLastLag = kLag * (kPasses - 1);     // rows between pass 1 and pass 8
constexpr int kRing = kRadius + 1;                 // rows y - 3 .. y of one pass
constexpr int kKeep = kRadius + 1;                 // rows 0..3, read again at the far edge
// Final rows handed between the threads. With only a few dozen the threads
// run in lock step and every hiccup of one stalls the other; 128 rows cost
// 128 W bytes per plane and keep both busy.
constexpr int kSharedRing = 128;
constexpr int kBlendLag = kSharedRing / 2;         // a thread blends its rows this far behind

int ClampIndex(int i, int n) { return i < 0 ? 0 : (i > n - 1 ? n - 1 : i); }
int UpperRow(int y, int h) { return ClampIndex(y >= kRadius ? y - kRadius : y, h); }
int LowerRow(int y, int h) { return ClampIndex(y + kRadius <= h - 1 ? y + kRadius : h - y, h); }

// One pixel of a pass from rows u and l (either may be the row being written).
inline std::uint8_t BlurPixel(const std::uint8_t* u, const std::uint8_t* l, int x, int w) {
    int c1 = UpperRow(x, w), c2 = LowerRow(x, w);
    return static_cast<std::uint8_t>((u[c1] + l[c1] + u[c2] + l[c2]) >> 2);
}

struct FreeDeleter {
    void operator()(std::uint8_t* p) const noexcept { std::free(p); }
};

// The source and result rows of one run: the same buffer for the in-place
// form. The pointers are taken on the calling thread before any worker starts,
// so no worker ever touches the bitmaps themselves (and their sharing).
struct TRows {
    const std::uint8_t* src;
    std::uint8_t* dst;
    std::ptrdiff_t stride;
    int w, h;

    const std::uint8_t* Source(int y) const { return src + y * stride; }
    // Row y of the result from the two blurred planes' row y. The source row
    // was read by both chains long before (they run ahead), so in place is
    // safe.
    void Blend(int y, const std::uint8_t* a, const std::uint8_t* b) const {
        std::uint8_t* out = dst + y * stride;
        if (out != Source(y)) std::memcpy(out, Source(y), static_cast<std::size_t>(w) * 3);
        MaskBlendRow(out, a, b, w);
    }
};

// The eight passes of BlurPasses over one gray plane (the green bytes of the
// image, or 255 minus them), as a wavefront: at step t, pass p (1..8) writes
// row t - 3 (p - 1), after pass p - 1 has written the row three below it.
// Stage 0 holds the source rows, stage p the rows after pass p.
class TBlurChain {
public:
    TBlurChain(const TRows& image, bool invert, int finalRing) : image_(image), w_(image.w), h_(image.h), invert_(invert) {
        const int ring = std::min(kRing, h_);
        keep_ = h_ > kRing;  // otherwise the rings hold every row anyway
        const int keepRows = keep_ ? kKeep : 0;
        int rows = 0;
        for (int s = 0; s <= kPasses; ++s) {
            ringRows_[s] = s == kPasses ? std::min(std::max(finalRing, ring), h_) : ring;
            ringStart_[s] = rows;
            rows += ringRows_[s];
            keepStart_[s] = rows;
            rows += keepRows;
        }
        rowBytes_ = (static_cast<std::size_t>(w_) + 63) / 64 * 64;
        const std::size_t bytes = rowBytes_ * static_cast<std::size_t>(rows);
        buffer_.reset(static_cast<std::uint8_t*>(std::aligned_alloc(64, bytes)));
        if (!buffer_) throw EVelumioError("内存不足，无法为光滑处理分配 " + std::to_string(bytes / (1024 * 1024)) + " MB");
    }

    // Steps that bring the last row out of pass 8.
    int Steps() const { return h_ + kLastLag; }
    // The row step t brings out of pass 8, or -1.
    int FinalRowOfStep(int t) const {
        int y = t - kLastLag;
        return y >= 0 && y < h_ ? y : -1;
    }
    int FinalRing() const { return ringRows_[kPasses]; }
    const std::uint8_t* FinalRow(int y) const { return Slot(kPasses, y); }

    void Step(int t) {
        const int first = t == 0 ? 0 : t + kLag;
        for (int r = first; r <= std::min(t + kLag, h_ - 1); ++r) {
            GreenRow(image_.Source(r), w_, invert_, Slot(0, r));
            Kept(0, r);
        }
        for (int p = 1; p <= kPasses; ++p) {
            int y = t - kLag * (p - 1);
            if (y >= 0 && y < h_) Pass(p, y);
        }
    }

private:
    std::uint8_t* Slot(int stage, int row) const {
        return buffer_.get() + (ringStart_[stage] + row % ringRows_[stage]) * rowBytes_;
    }
    // Row `row` of a stage, already written: rows 0..3 stay available after
    // the ring has moved on.
    const std::uint8_t* Row(int stage, int row) const {
        if (keep_ && row < kKeep) return buffer_.get() + (keepStart_[stage] + row) * rowBytes_;
        return Slot(stage, row);
    }
    void Kept(int stage, int row) {
        if (keep_ && row < kKeep) std::memcpy(buffer_.get() + (keepStart_[stage] + row) * rowBytes_, Slot(stage, row), w_);
    }

    // Pass p writes row y: samples from rows u (this pass) and l (this pass
    // when above y, the previous one when below).
    void Pass(int p, int y) {
        const int u = UpperRow(y, h_), l = LowerRow(y, h_);
        std::uint8_t* out = Slot(p, y);
        if (u == y || l == y) {
            // The row reads itself: start from what the previous pass left
            // and go left to right, each pixel seeing those already written.
            std::memcpy(out, Row(p - 1, y), w_);
            const std::uint8_t* up = u == y ? out : Row(p, u);
            const std::uint8_t* low = l == y ? out : (l < y ? Row(p, l) : Row(p - 1, l));
            for (int x = 0; x < w_; ++x) out[x] = BlurPixel(up, low, x, w_);
        } else {
            const std::uint8_t* up = Row(p, u);
            const std::uint8_t* low = l < y ? Row(p, l) : Row(p - 1, l);
            for (int x = 0; x < std::min(kRadius, w_); ++x) out[x] = BlurPixel(up, low, x, w_);
            for (int x = std::max(kRadius, w_ - kRadius); x < w_; ++x) out[x] = BlurPixel(up, low, x, w_);
            BlurRowInterior(up, low, out, w_);
        }
        Kept(p, y);
    }

    const TRows& image_;
    int w_, h_;
    bool invert_;
    bool keep_ = false;
    int ringRows_[kPasses + 1] = {};
    std::size_t ringStart_[kPasses + 1] = {};
    std::size_t keepStart_[kPasses + 1] = {};
    std::size_t rowBytes_ = 0;
    std::unique_ptr<std::uint8_t[], FreeDeleter> buffer_;
};

template <class Ready>
void WaitFor(Ready ready) {
    for (int i = 0; !ready(); ++i)
        if (i > 64) std::this_thread::yield();
}

// The positions after 10, each reported once its share of the stream's steps
// is done (91 only at the very end). Reported on the calling thread; a
// callback that throws is not called again and its exception is rethrown once
// the stream is through, so the other thread is never left waiting.
class TProgress {
public:
    TProgress(const std::function<void(int)>& callback, int steps) : callback_(callback), steps_(steps) {}

    void StepDone(int t) {
        while (next_ < kCount - 1 && static_cast<long long>(t + 1) * 100 >= static_cast<long long>(kPositions[next_]) * steps_)
            Report(kPositions[next_++]);
    }
    void Finish() {
        while (next_ < kCount) Report(kPositions[next_++]);
        if (error_) std::rethrow_exception(error_);
    }

private:
    static constexpr int kPositions[] = {20, 50, 51, 61, 81, 91};
    static constexpr int kCount = static_cast<int>(std::size(kPositions));

    void Report(int position) {
        if (!callback_ || error_) return;
        try {
            callback_(position);
        } catch (...) {
            error_ = std::current_exception();
        }
    }

    const std::function<void(int)>& callback_;
    int steps_;
    int next_ = 0;
    std::exception_ptr error_;
};

void RunSerial(const TRows& image, TBlurChain& blurred, TBlurChain& blurredInverse, TProgress& progress) {
    for (int t = 0; t < blurred.Steps(); ++t) {
        progress.StepDone(t - 1);
        blurred.Step(t);
        blurredInverse.Step(t);
        int y = blurred.FinalRowOfStep(t);
        if (y >= 0) image.Blend(y, blurred.FinalRow(y), blurredInverse.FinalRow(y));
    }
}

// Two threads, one chain each; thread k blends the rows y with y % 2 == k
// once the other chain has brought them out too. A chain reuses the slot of
// final row y - ring only after both threads have blended that row.
class TParallelRun {
public:
    TParallelRun(const TRows& image, TBlurChain& a, TBlurChain& b) : image_(image), chains_{&a, &b} {}

    // progress: on the calling thread's worker only.
    void Worker(int k, TProgress* progress = nullptr) {
        TBlurChain& chain = *chains_[k];
        const int other = 1 - k, ring = chain.FinalRing(), h = image_.h;
        int next = k;  // own row to blend next
        auto blendOwn = [&]() {
            const int row = next;
            WaitFor([&] { return produced_[other].value.load(std::memory_order_acquire) > row; });
            image_.Blend(row, chains_[0]->FinalRow(row), chains_[1]->FinalRow(row));
            next += 2;
            blended_[k].value.store(next, std::memory_order_release);
        };
        for (int t = 0; t < chain.Steps(); ++t) {
            const int y = chain.FinalRowOfStep(t);
            if (y >= ring) WaitFor([&] { return blended_[other].value.load(std::memory_order_acquire) > y - ring; });
            if (progress) progress->StepDone(t - 1);
            chain.Step(t);
            if (y < 0) continue;
            produced_[k].value.store(y + 1, std::memory_order_release);
            while (next < h && next <= y - kBlendLag) blendOwn();
        }
        while (next < h) blendOwn();
    }

private:
    const TRows& image_;
    TBlurChain* chains_[2];
    // Each counter on a cache line of its own: both threads poll the other's
    // counters once a row, and sharing one line doubled the time.
    struct alignas(64) TCounter {
        std::atomic<int> value;
    };
    TCounter produced_[2] = {{0}, {0}};  // final rows out of each chain
    TCounter blended_[2] = {{0}, {1}};   // each thread's next own row to blend
};

void Run(const TRows& image, const std::function<void(int position)>& progress, int threads) {
    if (progress) progress(10);
    if (image.w == 0 || image.h == 0) {
        TProgress(progress, 1).Finish();
        return;
    }
    const int ring = threads >= 2 ? kSharedRing : kRing;
    TBlurChain blurred(image, false, ring);
    TBlurChain blurredInverse(image, true, ring);
    TProgress stream(progress, blurred.Steps());
    std::thread helper;
    TParallelRun run(image, blurred, blurredInverse);
    if (threads >= 2) {
        try {
            helper = std::thread([&run] { run.Worker(1); });
        } catch (const std::system_error&) {
            // No second thread to be had: the serial stream gives the same bytes.
        }
    }
    if (helper.joinable()) {
        run.Worker(0, &stream);
        helper.join();
    } else {
        RunSerial(image, blurred, blurredInverse, stream);
    }
    stream.Finish();
}

}  // namespace

void SmoothPipeline(TBitmap& image, const std::function<void(int position)>& progress, int threads) {
    // Bits() detaches a shared buffer here, before any thread starts.
    std::uint8_t* bits = image.Bits();
    Run({bits, bits, image.Stride(), image.Width(), image.Height()}, progress, threads);
}

TBitmap Smoothed(const TBitmap& source, const std::function<void(int position)>& progress, int threads) {
    TBitmap result = TBitmap::Uninitialized(source.Width(), source.Height());
    Run({source.Bits(), result.Bits(), source.Stride(), source.Width(), source.Height()}, progress, threads);
    return result;
}
