// Command-line parsing. Everything is checked before any file is read, so a
// usage error never leaves some outputs written and others not.
#include "CliOptions.h"

#include <filesystem>
#include <optional>
#include <set>

namespace {

// Only '/' counts as a separator, so "a/b.jpg" gives "b.jpg", "b.jpg" comes back whole, and a path
// ending in '/' gives an empty name.
std::string FileNameOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where an input goes under -d: its own name, or with --format its name
// with the extension replaced.
std::string OutputFor(const std::string& input, const std::string& dir, const std::optional<std::string>& ext) {
    // An input such as "photos/" has no file name to write under, so it is a usage error before
    // any file is read.
    std::string name = FileNameOf(input);
    if (name.empty()) throw TUsageError("输入 \"" + input + "\" 不是文件名");
    if (ext) {
        // A dot at index 0 is not an extension: ".hidden" with --format jpg becomes ".hidden.jpg",
        // while "a.b.bmp" becomes "a.b.jpg".
        std::size_t dot = name.rfind('.');
        if (dot != std::string::npos && dot > 0) name.resize(dot);
        name += "." + *ext;
    }
    return (std::filesystem::path(dir) / name).string();
}

}  // namespace

TCliOptions ParseCommandLine(const std::vector<std::string>& args) {
    TCliOptions o;
    std::vector<std::string> inputs;
    std::optional<std::string> output, outDir, format;
    bool onlyInputs = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument whatever it looks like, so "-o -d" makes "-d" the output file; a
        // second -o, -d or --format is rejected instead of overriding the first.
        auto value = [&](std::optional<std::string>& into) {
            if (into) throw TUsageError("选项 " + a + " 重复给出");
            if (i + 1 >= args.size()) throw TUsageError("选项 " + a + " 需要一个值");
            into = args[++i];
        };
        // A lone "-" and anything not starting with '-' is an input, as is every argument after
        // "--".
        if (onlyInputs || a.size() < 2 || a[0] != '-') {
            inputs.push_back(a);
        } else if (a == "--") {
            onlyInputs = true;
        } else if (a == "-h" || a == "--help") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "-o") {
            value(output);
        } else if (a == "-d") {
            value(outDir);
        } else if (a == "--format") {
            value(format);
        } else if (a.rfind("--format=", 0) == 0) {
            // Shares the repeat check with the two-argument "--format x" form, which goes through
            // value().
            if (format) throw TUsageError("选项 --format 重复给出");
            format = a.substr(9);
        } else if (std::optional<TOperationStep> step = ParseOperation(a)) {
            o.steps.push_back(std::move(*step));
        } else {
            throw TUsageError("未知选项 " + a);
        }
    }
    // Help and version skip every other check, so "--help" alone, with no inputs or outputs,
    // succeeds.
    if (o.help || o.version) return o;

    if (inputs.empty()) throw TUsageError("没有输入文件");
    if (output && outDir) throw TUsageError("-o 与 -d 不能同时使用");
    if (!output && !outDir) throw TUsageError("没有指定输出：请给出 -o 输出文件 或 -d 输出文件夹");
    // The check runs on the lowered text, so "JPG" and "Bmp" are accepted and written as ".jpg"
    // and ".bmp".
    if (format) {
        // The value becomes the outputs' extension, in lower case.
        for (char& c : *format)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (*format != "jpg" && *format != "jpeg" && *format != "bmp")
            throw TUsageError("--format 只能是 jpg、jpeg 或 bmp");
    }

    if (output) {
        if (inputs.size() > 1) throw TUsageError("-o 只接受一个输入文件；多个文件请用 -d 输出文件夹");
        if (format) throw TUsageError("--format 只能与 -d 一起使用；使用 -o 时由输出文件的扩展名决定格式");
        if (FileExtension(*output).empty())
            throw TUsageError("输出文件名 " + *output + " 没有扩展名 (请使用 .jpg、.jpeg 或 .bmp)");
        // The extension is known to be non-empty here, so this only catches one that is not jpg,
        // jpeg or bmp.
        if (!FormatFromName(*output))
            throw TUsageError("未知的输出扩展名 \"." + FileExtension(*output) + "\" (请使用 .jpg、.jpeg 或 .bmp)");
        o.jobs.push_back({inputs[0], *output});
        return o;
    }

    o.outputDir = *outDir;
    // Targets are compared after lexically_normal, so "out/./a.jpg" and "out/a.jpg" collide, as do
    // "x/a.jpg" and "y/a.jpg" under one -d, or "a.bmp" and "a.jpeg" with --format jpg.
    std::set<std::string> targets;
    for (const std::string& input : inputs) {
        std::string out = OutputFor(input, *outDir, format);
        if (!targets.insert(std::filesystem::path(out).lexically_normal().string()).second)
            throw TUsageError("两个输入文件都会写到 " + out);
        o.jobs.push_back({input, out});
    }
    return o;
}

std::string UsageText() {
    std::string text =
        "用法: velumio-cli [操作...] 输入文件 -o 输出文件\n"
        "      velumio-cli [操作...] 输入文件... -d 输出文件夹 [--format jpg|jpeg|bmp]\n"
        "\n"
        "打开每个输入文件 (BMP 或 JPEG，由文件名的扩展名 .bmp、.jpg、.jpeg 决定，\n"
        "不区分大小写)，按给出的顺序在全分辨率下应用各项操作，与相应对话框的确定\n"
        "按钮效果相同，然后写出结果。不给操作时只转换格式。JPEG 照片先按其 EXIF\n"
        "方向转正；由它写出的 JPEG 保留其 EXIF (方向为 1，不含缩略图) 和色彩配置文件。\n"
        "\n"
        "输出:\n"
        "  -o 输出文件         把唯一的输入文件写到输出文件；由其扩展名决定格式：\n"
        "                      .jpg/.jpeg 为质量 85 的 JPEG，.bmp 为 24 位 BMP\n"
        "  -d 输出文件夹       把每个输入文件以原名、原格式写入该文件夹 (不存在时创建)\n"
        "  --format 格式       与 -d 一起使用：改写为该格式 (jpg、jpeg 或 bmp，不区分\n"
        "                      大小写)，文件名的扩展名换成它\n"
        "\n"
        "操作:\n";
    // An empty table still lists a line, so the "操作:" heading never stands bare.
    if (Operations().empty()) text += "  (暂无：只转换格式)\n";
    for (const TOperationInfo& op : Operations()) {
        std::string option = std::string("  --") + op.name;
        if (op.value == TValueKind::Required) option += std::string("=") + op.valueHint;
        if (op.value == TValueKind::Optional) option += std::string("[=") + op.valueHint + "]";
        // The help starts in column 22, on a line of its own after a long option.
        if (option.size() >= 21) option += "\n";
        // A short option is padded to 22 characters; a long one gets a newline and 22 spaces after
        // it, e.g. "  --rotate=90|180|270" is 21 characters, so its help goes on the next line,
        // while "  --smooth" (10) is padded in place.
        option.resize(option.back() == '\n' ? option.size() + 22 : 22, ' ');
        text += option + op.help + "\n";
    }
    text +=
        "\n"
        "其他:\n"
        "  -h, --help          显示本帮助并退出\n"
        "  --version           显示版本并退出\n"
        "  --                  其后的参数都是输入文件 (即使以 - 开头)\n"
        "\n"
        "多个输入文件并行处理，每个处理器核心一个；标准错误输出是终端时显示进度条。\n"
        "每个输出先写入临时文件，完整写好后才改名到位，因此不会留下写了一半的输出。\n"
        "指向文件的符号链接保持不变，写入的是它指向的文件；硬链接则会断开。\n"
        "第一次按 Ctrl-C 不再开始新的文件，并等进行中的文件完成；第二次按 Ctrl-C\n"
        "立即停止并删除临时文件。\n"
        "\n"
        "退出状态: 0 所有输出都已写好；1 有文件失败 (每个都在标准错误输出上注明\n"
        "原因，其他文件照常写出)；2 用法错误；130 被 Ctrl-C 中断。\n";
    return text;
}
