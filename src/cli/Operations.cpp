// The operations table. A new operation is one entry here, calling the core
// procedure exactly as its dialog's OK does at full resolution, e.g.
//
//   {"smooth", TValueKind::None, "", "磨皮",
//    [](const std::string&) -> TStep { return [](TBitmap& b) { SmoothPipeline(b); }; }},
//
// Value checking belongs in `make`, so that a bad value is a usage error
// before any file is touched.
#include "Operations.h"

#include "Adjust.h"
#include "AdjustFast.h"
#include "RotateFast.h"
#include "SharpenFast.h"
#include "SkinSmoothFast.h"
#include "StretchNearest.h"

#include <charconv>
#include <cstdint>

namespace {

TUsageError BadResize(const std::string& value) {
    return TUsageError("--resize=" + value + "：应为 宽x高 或 百分比%，均为整数，例如 1200x800 或 50%");
}

// A non-negative decimal count that fits in 32 bits, digits only.
int Count(const std::string& text, const std::string& value) {
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        throw BadResize(value);
    const std::int64_t n = std::stoll(text);
    if (n > INT32_MAX) throw BadResize(value);
    return static_cast<int>(n);
}

// "WxH" in pixels, or "P%" of both sides, truncated as the resize dialog's
// OK truncates a percentage; the product is formed in 64 bits.
TStep MakeResize(const std::string& value) {
    if (!value.empty() && value.back() == '%') {
        const std::int64_t percent = Count(value.substr(0, value.size() - 1), value);
        return [percent](TBitmap& b) {
            const std::int64_t w = percent * b.Width() / 100, h = percent * b.Height() / 100;
            TBitmap::CheckSize(w, h);
            b = StretchNearest(b, static_cast<int>(w), static_cast<int>(h));
        };
    }
    const std::size_t x = value.find_first_of("xX");
    if (x == std::string::npos) throw BadResize(value);
    const int w = Count(value.substr(0, x), value), h = Count(value.substr(x + 1), value);
    try {
        TBitmap::CheckSize(w, h);
    } catch (const EVelumioError& e) {
        throw TUsageError("--resize=" + value + "：" + e.what());
    }
    return [w, h](TBitmap& b) { b = StretchNearest(b, w, h); };
}

// A count of passes: decimal digits only, 1..kMaxSharpenPasses, so that a
// slip of the keyboard cannot start hours of work.
constexpr int kMaxSharpenPasses = 1000;

int SharpenPasses(const std::string& value) {
    if (value.empty()) return 1;
    int passes = 0;
    const char* end = value.data() + value.size();
    const auto [stop, error] = std::from_chars(value.data(), end, passes);
    if (value[0] < '0' || value[0] > '9' || error != std::errc() || stop != end || passes < 1 ||
        passes > kMaxSharpenPasses)
        throw TUsageError("--sharpen=N：N 应为 1 到 " + std::to_string(kMaxSharpenPasses) + " 之间的锐化次数，而不是 \"" +
                          value + "\"");
    return passes;
}

// "B,C,S": the adjustment dialog's three boxes, each text read as the dialog
// reads it (not a number: 0; beyond -100..100: limited).
TStep MakeAdjust(const std::string& value) {
    std::vector<std::string> fields(1);
    for (char ch : value) {
        if (ch == ',') fields.emplace_back();
        else fields.back() += ch;
    }
    if (fields.size() != 3) throw TUsageError("--adjust 需要三个值：--adjust=亮度,对比度,饱和度");
    const int b = TextToAmount(fields[0]), c = TextToAmount(fields[1]), s = TextToAmount(fields[2]);
    return [b, c, s](TBitmap& image) { image = AdjustFast(image, b, c, s); };
}

}  // namespace

const std::vector<TOperationInfo>& Operations() {
    static const std::vector<TOperationInfo> table = {
        {"smooth", TValueKind::None, "", "磨皮，与磨皮对话框的确定按钮效果相同",
         [](const std::string&) -> TStep { return [](TBitmap& b) { SmoothPipeline(b); }; }},
        {"sharpen", TValueKind::Optional, "N", "锐化 N 次 (默认 1 次)，与锐化对话框相同",
         [](const std::string& value) -> TStep {
             const int passes = SharpenPasses(value);
             return [passes](TBitmap& b) {
                 for (int i = 0; i < passes; ++i) b = Sharpen3x3Fast(b);
             };
         }},
        {"rotate", TValueKind::Required, "90|180|270",
         "顺时针旋转该角度",
         [](const std::string& value) -> TStep {
             const TTurn turn = value == "90"    ? TTurn::Clockwise
                                : value == "180" ? TTurn::HalfTurn
                                : value == "270" ? TTurn::CounterClockwise
                                                 : throw TUsageError("--rotate 只能是 90、180 或 270 (顺时针的角度)，而不是 \"" +
                                                                     value + "\"");
             return [turn](TBitmap& b) { b = Turned(b, turn); };
         }},
        {"resize", TValueKind::Required, "WxH|P%",
         "按最近邻缩放到 宽 × 高 像素，或把两边都缩放到 P% (舍去小数)，与调整大小对话框的"
         "确定按钮相同；边长为 0 得到空图像，无法保存为文件",
         MakeResize},
        {"adjust", TValueKind::Required, "B,C,S",
         "亮度、对比度和饱和度 (各为 -100..100)，与调整对话框的确定按钮相同",
         MakeAdjust},
    };
    return table;
}

std::optional<TOperationStep> ParseOperation(const std::string& arg) {
    if (arg.rfind("--", 0) != 0) return std::nullopt;
    const std::size_t eq = arg.find('=');
    const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    const bool hasValue = eq != std::string::npos;
    const std::string value = hasValue ? arg.substr(eq + 1) : std::string();
    for (const TOperationInfo& op : Operations()) {
        if (name != op.name) continue;
        if (op.value == TValueKind::None && hasValue) throw TUsageError("--" + name + " 不接受参数值");
        if (op.value == TValueKind::Required && (!hasValue || value.empty()))
            throw TUsageError("--" + name + " 需要一个值：--" + name + "=" + op.valueHint);
        if (op.value == TValueKind::Optional && hasValue && value.empty())
            throw TUsageError("--" + name + "= 的等号后需要一个值：--" + name + "[=" + op.valueHint + "]");
        return TOperationStep{arg, op.make(value)};
    }
    return std::nullopt;
}
