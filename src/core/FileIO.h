// Streamed reading and crash-safe streamed writing of files for the codecs.
#pragma once

#include "ByteStream.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

// Files beyond this are refused before reading: no picture within TBitmap's
// limit needs a larger BMP or JPEG.
inline constexpr std::uint64_t kMaxImageFileBytes = std::uint64_t{4} << 30;

// A regular file read from start to end through a small buffer. The
// constructor throws EDetailedError("无法打开文件 %s", the OS's reason) when
// the file cannot be opened (a folder or a pipe included), and a size
// message beyond kMaxImageFileBytes; Read throws the same open message when
// reading fails.
class TFileSource : public TByteSource {
public:
    explicit TFileSource(const std::string& path);
    ~TFileSource() override;
    TFileSource(const TFileSource&) = delete;
    TFileSource& operator=(const TFileSource&) = delete;
    std::size_t Read(std::uint8_t* dst, std::size_t n) override;
    std::uint64_t Remaining() const override { return remaining_; }

private:
    std::string path_;
    int fd_ = -1;
    std::uint64_t remaining_ = 0;
    std::uint8_t buffer_[65536];
    std::size_t bufferAt_ = 0, bufferEnd_ = 0;
};

// Writes a file without ever exposing a partial one: `produce` writes the
// bytes into a new temporary file in the target's folder, which is flushed
// to disk and then renamed over the target. A symbolic link is followed, so
// the file it points to is replaced and the link stays; a hard link to the
// old file keeps the old contents (the rename gives the name a new file). An
// existing file keeps its permission bits and is replaced without a
// question, unless the user may not write it. On failure the old file is
// untouched, the temporary file is removed and EVelumioError is thrown:
// "无法创建文件 %s" (an EDetailedError with the reason) when the file cannot
// be created, is read-only or cannot be put in place; "无法写入文件 %s
// (reason)" when writing it fails; or whatever `produce` throws.
void WriteFileAtomically(const std::string& path, const std::function<void(TByteSink&)>& produce);
void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

// Removes every temporary file that a save in progress has created. Safe to
// call from a signal handler (it only reads a fixed table and calls unlink),
// for a program that is about to end at once.
void RemoveTemporaryFilesNow() noexcept;

// Test seam for failures that root cannot provoke with permissions (a full
// disk, an I/O error). The hook is asked before each step of
// WriteFileAtomically; a non-zero result is taken as that step's errno.
// Data is written in chunks of kWriteChunkBytes, counted from 0 per file.
// Process-wide, not synchronised: set it only while no save is running.
enum class TWriteStep { Create, Write, Sync, Rename };
using TWriteFaultHook = std::function<int(TWriteStep step, int index)>;
inline constexpr std::size_t kWriteChunkBytes = 1 << 20;
void SetWriteFaultHookForTests(TWriteFaultHook hook);
