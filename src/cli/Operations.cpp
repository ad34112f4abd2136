// The operations table. A new operation is one entry here, calling the core
// procedure exactly as its dialog's OK does at full resolution, e.g.
//
//   {"smooth", TValueKind::None, "", "磨皮",
//    [](const std::string&) -> TStep { return [](TBitmap& b) { SmoothPipeline(b); }; }},
//
// Value checking belongs in `make`, so that a bad value is a usage error
// before any file is touched.
#include "Operations.h"

#include "SkinSmoothFast.h"

const std::vector<TOperationInfo>& Operations() {
    static const std::vector<TOperationInfo> table = {
        {"smooth", TValueKind::None, "", "磨皮，与磨皮对话框的确定按钮效果相同",
         [](const std::string&) -> TStep { return [](TBitmap& b) { SmoothPipeline(b); }; }},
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
        return TOperationStep{arg, op.make(value)};
    }
    return std::nullopt;
}
