// Runs velumio-cli's jobs in parallel, reporting failures and progress on
// standard error.
#pragma once

#include "CliOptions.h"

#include <csignal>

// Opens each job's input, applies the steps, saves the output. Up to
// `threads` jobs run at once; a failure is reported as
// "velumio-cli: INPUT: message" and the other jobs go on. With `progress`,
// a bar on standard error counts finished jobs. A failure's message carries
// its cause (the OS's reason, libjpeg's words); an input that opens with
// warnings is written and each warning reported the same way. Once *stop becomes non-zero
// (set by a signal handler) no further job starts; the running ones finish,
// and the jobs never started count as failed. Returns the number failed.
int RunJobs(const std::vector<TJob>& jobs, const std::vector<TOperationStep>& steps, unsigned threads, bool progress,
            const volatile std::sig_atomic_t* stop);
