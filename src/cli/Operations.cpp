// The operations table. A new operation is one entry here, calling the core
// procedure exactly as its dialog's OK does at full resolution, e.g.
//
//   {"smooth", TValueKind::None, "", "skin smoothing",
//    [](const std::string&) -> TStep { return [](TBitmap& b) { SmoothPipeline(b); }; }},
//
// Value checking belongs in `make`, so that a bad value is a usage error
// before any file is touched.
#include "Operations.h"

#include "Adjust.h"
#include "AdjustFast.h"
#include "SkinSmoothFast.h"

namespace {

// "B,C,S": the adjustment dialog's three boxes, each text read as the dialog
// reads it (not a number: 0; beyond -100..100: limited).
TStep MakeAdjust(const std::string& value) {
    std::vector<std::string> fields(1);
    for (char ch : value) {
        if (ch == ',') fields.emplace_back();
        else fields.back() += ch;
    }
    if (fields.size() != 3) throw TUsageError("--adjust needs three values: --adjust=BRIGHTNESS,CONTRAST,SATURATION");
    const int b = TextToAmount(fields[0]), c = TextToAmount(fields[1]), s = TextToAmount(fields[2]);
    return [b, c, s](TBitmap& image) { image = AdjustFast(image, b, c, s); };
}

}  // namespace

const std::vector<TOperationInfo>& Operations() {
    static const std::vector<TOperationInfo> table = {
        {"smooth", TValueKind::None, "", "skin smoothing, as the smoothing dialog's OK applies it",
         [](const std::string&) -> TStep { return [](TBitmap& b) { SmoothPipeline(b); }; }},
        {"adjust", TValueKind::Required, "B,C,S",
         "brightness, contrast and saturation (each -100..100), as the adjustment dialog's OK applies them",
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
        if (op.value == TValueKind::None && hasValue) throw TUsageError("--" + name + " takes no value");
        if (op.value == TValueKind::Required && (!hasValue || value.empty()))
            throw TUsageError("--" + name + " needs a value: --" + name + "=" + op.valueHint);
        return TOperationStep{arg, op.make(value)};
    }
    return std::nullopt;
}
