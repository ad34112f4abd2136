// The command line of velumio-cli, parsed into the jobs to run.
#pragma once

#include "ImageFile.h"
#include "Operations.h"

#include <string>
#include <vector>

// One input and where its result goes; the output's extension decides its
// format.
struct TJob {
    std::string input;
    std::string output;
};

struct TCliOptions {
    bool help = false;
    bool version = false;
    std::vector<TOperationStep> steps;  // in the order given
    std::vector<TJob> jobs;
    std::string outputDir;  // with -d: created when missing
};

// Parses the arguments after the program name. Throws TUsageError for
// anything that is not a valid command line (no files are looked at).
TCliOptions ParseCommandLine(const std::vector<std::string>& args);

// The help text, with the operations table.
std::string UsageText();
