// The operations table. A new operation is one entry here, calling the core
// procedure exactly as its dialog's OK does at full resolution, e.g.
//
//   {"smooth", TValueKind::None, "", "skin smoothing",
//    [](const std::string&) -> TStep { return [](TBitmap& b) { SmoothPipeline(b); }; }},
//
// Value checking belongs in `make`, so that a bad value is a usage error
// before any file is touched.
#include "Operations.h"

#include "RotateFast.h"
#include "SkinSmoothFast.h"

const std::vector<TOperationInfo>& Operations() {
    static const std::vector<TOperationInfo> table = {
        {"smooth", TValueKind::None, "", "skin smoothing, as the smoothing dialog's OK applies it",
         [](const std::string&) -> TStep { return [](TBitmap& b) { SmoothPipeline(b); }; }},
        {"rotate", TValueKind::Required, "90|180|270",
         "turn clockwise by that many degrees",
         [](const std::string& value) -> TStep {
             const TTurn turn = value == "90"    ? TTurn::Clockwise
                                : value == "180" ? TTurn::HalfTurn
                                : value == "270" ? TTurn::CounterClockwise
                                                 : throw TUsageError("--rotate takes 90, 180 or 270 (degrees clockwise), not \"" +
                                                                     value + "\"");
             return [turn](TBitmap& b) { b = Turned(b, turn); };
         }},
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
