// The row kernels of the turn engine (RotateRows.h), compiled for every
// instruction set Highway targets and chosen at run time.
//
// ReverseRow: each 16-byte shuffle reverses five 3-byte pixels; the 16th byte
// it stores is the first byte of the next five, which the next store (or the
// scalar tail) writes again, so nothing past the row is ever touched.
//
// GatherTile: one gather loads a vector of 4-byte words, one per source
// pixel (its 3 bytes and the next pixel's first); a byte shuffle drops the
// 4th byte within each 16-byte block and a lane permute closes the gaps
// between blocks, leaving 3/4 of the vector as packed pixels. The vector is
// stored whole: its last quarter lands on pixels that the next store (or the
// scalar tail, or the next tile) writes again. Where that would leave the
// tile row and the caller allows no slack there, the last pixels go as a half
// and a quarter vector instead.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "RotateKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "RotateRows.h"

HWY_BEFORE_NAMESPACE();
namespace rotate {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

inline void ReverseTail(const std::uint8_t* s, std::uint8_t* d, int from, int w) {
    for (int i = from; i < w; ++i) std::memcpy(d + 3 * i, s + 3 * (w - 1 - i), 3);
}

inline void GatherTail(const std::uint8_t* s, std::ptrdiff_t step, std::uint8_t* d, int from, int n) {
    for (int i = from; i < n; ++i) std::memcpy(d + 3 * i, s + i * step, 3);
}

#if HWY_TARGET == HWY_SCALAR
void ReverseRowKernel(const std::uint8_t* HWY_RESTRICT s, std::uint8_t* HWY_RESTRICT d, int w) {
    ReverseTail(s, d, 0, w);
}

void GatherTileKernel(const std::uint8_t* HWY_RESTRICT first, std::ptrdiff_t colStep, std::ptrdiff_t rowStep,
                      std::uint8_t* HWY_RESTRICT dst, std::ptrdiff_t dstStride, int columns, int rows, int) {
    for (int r = 0; r < rows; ++r) GatherTail(first + r * rowStep, colStep, dst + r * dstStride, 0, columns);
}
#else
void GatherTileKernel(const std::uint8_t* HWY_RESTRICT first, std::ptrdiff_t colStep, std::ptrdiff_t rowStep,
                      std::uint8_t* HWY_RESTRICT dst, std::ptrdiff_t dstStride, int columns, int rows,
                      int slack) {
    const hn::ScalableTag<std::uint32_t> d32;
    const hn::RebindToSigned<decltype(d32)> di32;
    const hn::Repartition<std::uint8_t, decltype(d32)> d8;
    const int lanes = static_cast<int>(hn::Lanes(d32));
    constexpr int kMaxLanes = HWY_MAX_BYTES / 4;
    // Gather offsets are 32-bit: very wide pictures (a few rows tall) go
    // pixel by pixel.
    constexpr std::ptrdiff_t kMaxStep = std::numeric_limits<std::int32_t>::max() / kMaxLanes;
    if (colStep > kMaxStep || colStep < -kMaxStep) {
        for (int r = 0; r < rows; ++r) GatherTail(first + r * rowStep, colStep, dst + r * dstStride, 0, columns);
        return;
    }
    alignas(HWY_MAX_BYTES) std::int32_t offsets[kMaxLanes];
    alignas(HWY_MAX_BYTES) std::int32_t packLanes[kMaxLanes];
    alignas(HWY_MAX_BYTES) std::uint8_t packBytes[HWY_MAX_BYTES];
    for (int i = 0; i < lanes; ++i) {
        offsets[i] = static_cast<std::int32_t>(i * colStep);
        // Lane j of the result is word j % 3 of block j / 3.
        packLanes[i] = i < lanes / 4 * 3 ? i / 3 * 4 + i % 3 : 0;
    }
    for (int i = 0; i < lanes * 4; ++i) {
        const int j = i % 16;  // byte j < 12 of a block is byte j % 3 of its word j / 3
        packBytes[i] = static_cast<std::uint8_t>(j < 12 ? j / 3 * 4 + j % 3 : 0);
    }
    const auto offset = hn::Load(di32, offsets);
    const auto lanesIdx = hn::SetTableIndices(d32, packLanes);
    const auto bytesIdx = hn::Load(d8, packBytes);
    for (int r = 0; r < rows; ++r) {
        const std::uint8_t* s = first + r * rowStep;
        std::uint8_t* d = dst + r * dstStride;
        auto pixels = [&](int from) {
            const auto words = hn::GatherOffset(d32, reinterpret_cast<const std::uint32_t*>(s + from * colStep), offset);
            const auto packed = hn::BitCast(d32, hn::TableLookupBytes(hn::BitCast(d8, words), bytesIdx));
            return hn::BitCast(d8, hn::TableLookupLanes(packed, lanesIdx));
        };
        int i = 0;
        // A whole store writes 4 * lanes bytes from pixel i on: inside the
        // tile row, or past it by no more than the slack.
        for (; i + lanes <= columns && 3 * i + 4 * lanes <= 3 * columns + slack; i += lanes)
            hn::StoreU(pixels(i), d8, d + 3 * i);
        // The rest (up to 4/3 lanes), lanes pixels at a time, the last group
        // overlapping the one before; stored as a half and a quarter vector
        // so that nothing past the row is written.
        while (i < columns && columns >= lanes) {
            i = std::min(i, columns - lanes);
            const auto v = pixels(i);
            const hn::Half<decltype(d8)> half;
            const hn::Half<decltype(half)> quarter;
            hn::StoreU(hn::LowerHalf(half, v), half, d + 3 * i);
            hn::StoreU(hn::LowerHalf(quarter, hn::UpperHalf(half, v)), quarter, d + 3 * i + 2 * lanes);
            i += lanes;
        }
        GatherTail(s, colStep, d, i, columns);
    }
}

void ReverseRowKernel(const std::uint8_t* HWY_RESTRICT s, std::uint8_t* HWY_RESTRICT d, int w) {
    const hn::Full128<std::uint8_t> d8;
    // Output byte 3k + c of a group is byte c of the group's pixel 4 - k,
    // loaded one byte in (the load starts a byte before the five pixels).
    alignas(16) static constexpr std::uint8_t kReverse5[16] = {13, 14, 15, 10, 11, 12, 7, 8, 9, 4, 5, 6, 1, 2, 3, 0};
    const auto table = hn::Load(d8, kReverse5);
    int i = 0;
    // Output pixels i..i+4 are source pixels w-5-i..w-1-i; the load starts at
    // byte 3(w-5-i) - 1 >= 2 and the store ends at 3i + 16 <= 3w - 2.
    for (; i + 6 <= w; i += 5) {
        const auto v = hn::LoadU(d8, s + 3 * (w - 5 - i) - 1);
        hn::StoreU(hn::TableLookupBytes(v, table), d8, d + 3 * i);
    }
    ReverseTail(s, d, i, w);
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace rotate
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace rotate {

HWY_EXPORT(ReverseRowKernel);
HWY_EXPORT(GatherTileKernel);

void ReverseRow(const std::uint8_t* s, std::uint8_t* d, int w) { HWY_DYNAMIC_DISPATCH(ReverseRowKernel)(s, d, w); }

void GatherTile(const std::uint8_t* first, std::ptrdiff_t colStep, std::ptrdiff_t rowStep, std::uint8_t* dst,
                std::ptrdiff_t dstStride, int columns, int rows, int slack) {
    HWY_DYNAMIC_DISPATCH(GatherTileKernel)(first, colStep, rowStep, dst, dstStride, columns, rows, slack);
}

namespace {
std::int64_t forcedTarget = 0;  // 0: Highway picks the best
}  // namespace

std::vector<std::string> KernelTargets() {
    hwy::SetSupportedTargetsForTest(0);
    std::vector<std::string> names;
    // Lower bits are better targets: the list comes out best first.
    for (std::int64_t target : hwy::SupportedAndGeneratedTargets()) names.emplace_back(hwy::TargetName(target));
    return names;
}

void UseKernelTarget(const std::string& name) {
    forcedTarget = 0;
    hwy::SetSupportedTargetsForTest(0);
    for (std::int64_t target : hwy::SupportedAndGeneratedTargets())
        if (name == hwy::TargetName(target)) forcedTarget = target;
    hwy::SetSupportedTargetsForTest(forcedTarget);
}

}  // namespace rotate
#endif  // HWY_ONCE
