// Command-line parsing. Everything is checked before any file is read, so a
// usage error never leaves some outputs written and others not.
#include "CliOptions.h"

#include <filesystem>
#include <optional>
#include <set>

namespace {

std::string FileNameOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where an input goes under -d: its own name, or with --format its name
// with the extension replaced.
std::string OutputFor(const std::string& input, const std::string& dir, const std::optional<std::string>& ext) {
    std::string name = FileNameOf(input);
    if (name.empty()) throw TUsageError("input \"" + input + "\" names no file");
    if (ext) {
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
        auto value = [&](std::optional<std::string>& into) {
            if (into) throw TUsageError(a + " given twice");
            if (i + 1 >= args.size()) throw TUsageError(a + " needs a value");
            into = args[++i];
        };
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
            if (format) throw TUsageError("--format given twice");
            format = a.substr(9);
        } else if (std::optional<TOperationStep> step = ParseOperation(a)) {
            o.steps.push_back(std::move(*step));
        } else {
            throw TUsageError("unknown option " + a);
        }
    }
    if (o.help || o.version) return o;

    if (inputs.empty()) throw TUsageError("no input file");
    if (output && outDir) throw TUsageError("-o and -d cannot be used together");
    if (!output && !outDir) throw TUsageError("no output: give -o OUTPUT or -d OUTDIR");
    if (format && *format != "jpg" && *format != "bmp") throw TUsageError("--format must be jpg or bmp");

    if (output) {
        if (inputs.size() > 1) throw TUsageError("-o takes one input; use -d OUTDIR for several");
        if (format) throw TUsageError("--format goes with -d; with -o the output's extension decides");
        if (!FormatFromName(*output))
            throw TUsageError("unknown output extension \"." + FileExtension(*output) + "\" (use .jpg, .jpeg or .bmp)");
        o.jobs.push_back({inputs[0], *output});
        return o;
    }

    std::set<std::string> targets;
    for (const std::string& input : inputs) {
        std::string out = OutputFor(input, *outDir, format);
        if (!targets.insert(std::filesystem::path(out).lexically_normal().string()).second)
            throw TUsageError("two inputs would both be written to " + out);
        o.jobs.push_back({input, out});
    }
    return o;
}

std::string UsageText() {
    std::string text =
        "Usage: velumio-cli [OPERATION...] INPUT -o OUTPUT\n"
        "       velumio-cli [OPERATION...] INPUT... -d OUTDIR [--format jpg|bmp]\n"
        "\n"
        "Opens each INPUT (BMP or JPEG, chosen by the file name's extension: .bmp,\n"
        ".jpg, .jpeg in any case), applies the operations in the order given, each\n"
        "as its dialog applies it at full resolution, and writes the result. With\n"
        "no operation it converts. A JPEG photo is first turned upright by its EXIF\n"
        "orientation, and a JPEG written from it keeps its EXIF (orientation 1, no\n"
        "thumbnail) and its colour profile.\n"
        "\n"
        "Output:\n"
        "  -o OUTPUT          write the one INPUT to OUTPUT; its extension decides the\n"
        "                     format: .jpg/.jpeg JPEG of quality 85, .bmp 24-bit BMP\n"
        "  -d OUTDIR          write every INPUT into the folder OUTDIR under its own\n"
        "                     name, in its own format\n"
        "  --format jpg|bmp   with -d: write this format instead, the name's\n"
        "                     extension replaced by .jpg or .bmp\n"
        "\n"
        "Operations:\n";
    if (Operations().empty()) text += "  (none yet: only conversion)\n";
    for (const TOperationInfo& op : Operations()) {
        std::string option = std::string("  --") + op.name;
        if (op.value == TValueKind::Required) option += std::string("=") + op.valueHint;
        if (op.value == TValueKind::Optional) option += std::string("[=") + op.valueHint + "]";
        // The help starts in column 22, on a line of its own after a long option.
        if (option.size() >= 21) option += "\n";
        option.resize(option.back() == '\n' ? option.size() + 21 : 21, ' ');
        text += option + op.help + "\n";
    }
    text +=
        "\n"
        "Other:\n"
        "  -h, --help         show this help and exit\n"
        "  --version          show the version and exit\n"
        "  --                 every later argument is an INPUT\n"
        "\n"
        "Several inputs are processed in parallel, one per processor core; a\n"
        "progress bar is shown on standard error when it is a terminal. Each\n"
        "output is written to a temporary file and renamed into place only when\n"
        "complete, so an output is never left half-written. Ctrl-C starts no\n"
        "further file and lets the ones in progress finish; a second Ctrl-C stops\n"
        "at once.\n"
        "\n"
        "Exit status: 0 every output written; 1 one or more files failed (each named\n"
        "with its message on standard error; the others are still written);\n"
        "2 usage error.\n";
    return text;
}
