// The table of operations velumio-cli can apply. Each entry turns one
// command-line option into a step on the full-resolution picture; the steps
// run in the order the options were given.
#pragma once

#include "Bitmap.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A mistake on the command line: reported with the usage hint, exit code 2.
class TUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using TStep = std::function<void(TBitmap&)>;

enum class TValueKind { None, Optional, Required };

struct TOperationInfo {
    const char* name;       // the option without its dashes, e.g. "rotate"
    TValueKind value;       // whether "--name=VALUE" takes a value
    const char* valueHint;  // for the help text, e.g. "90|180|270"
    const char* help;
    // Makes the step from the value (empty when none was given); throws
    // TUsageError for a value it does not accept.
    std::function<TStep(const std::string& value)> make;
};

// Every operation, in the order the help lists them.
const std::vector<TOperationInfo>& Operations();

// A parsed operation option and its step.
struct TOperationStep {
    std::string option;  // as given, for messages
    TStep apply;
};

// The step for "--name" or "--name=VALUE"; nothing when no operation has
// that name. Throws TUsageError for a missing, unwanted or bad value.
std::optional<TOperationStep> ParseOperation(const std::string& arg);
