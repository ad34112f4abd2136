// Whole-file reading and crash-safe whole-file writing for the codecs.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// Files beyond this are refused before reading: no picture within TBitmap's
// limit needs a larger BMP or JPEG.
inline constexpr std::uint64_t kMaxImageFileBytes = std::uint64_t{4} << 30;

// The file's bytes. Throws EVelumioError("无法打开文件 %s") when it cannot be
// opened or read (a folder included), or a size message beyond the limit.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);

// Writes bytes to path without ever exposing a partial file: they go to a
// new temporary file in the same folder, which is flushed to disk and then
// renamed over path. An existing file keeps its permission bits and is
// replaced without a question. On failure the old file is untouched, the
// temporary file is removed and EVelumioError is thrown: "无法创建文件 %s"
// when the file cannot be created or put in place, "无法写入文件 %s (reason)"
// when writing it fails.
void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

// Test seam for failures that root cannot provoke with permissions (a full
// disk, an I/O error). The hook is asked before each step of
// WriteFileAtomically; a non-zero result is taken as that step's errno.
// Data is written in chunks of kWriteChunkBytes, counted from 0 per file.
// Process-wide, not synchronised: set it only while no save is running.
enum class TWriteStep { Create, Write, Sync, Rename };
using TWriteFaultHook = std::function<int(TWriteStep step, int index)>;
inline constexpr std::size_t kWriteChunkBytes = 1 << 20;
void SetWriteFaultHookForTests(TWriteFaultHook hook);
