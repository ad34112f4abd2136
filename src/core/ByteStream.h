// Sequential byte input and output for the codecs: a picture is decoded while
// its file is read and encoded straight into its file, so neither the whole
// file nor the whole encoded output is ever held in memory besides the
// picture itself.
#pragma once

#include "Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// An error whose message is shown to the user as it stands (the GUI's exact
// texts), with the cause kept apart: the operating system's reason or
// libjpeg's own words. The command-line tool prints both.
class EDetailedError : public EVelumioError {
public:
    EDetailedError(const std::string& message, std::string detail)
        : EVelumioError(message), detail_(std::move(detail)) {}
    const std::string& Detail() const { return detail_; }

private:
    std::string detail_;
};

// "message: detail" for a detailed error, the message alone otherwise.
std::string MessageWithDetail(const std::exception& error);

// The operating system's words for an errno value.
std::string ErrnoReason(int error);

class TByteSource {
public:
    virtual ~TByteSource() = default;
    // Reads up to n bytes into dst; fewer only at the end of the data.
    // Throws EVelumioError when reading fails.
    virtual std::size_t Read(std::uint8_t* dst, std::size_t n) = 0;
    // The bytes still to come, as far as known when reading started (a file
    // that shrinks meanwhile gives short reads).
    virtual std::uint64_t Remaining() const = 0;

    // Reads exactly n bytes; false (with what there was consumed) when the
    // data ends first.
    bool ReadFull(std::uint8_t* dst, std::size_t n);
    // Skips up to n bytes; false when the data ends first.
    bool Skip(std::uint64_t n);
};

// Bytes already in memory (tests, fuzzing, a JPEG inside a BMP).
class TMemorySource : public TByteSource {
public:
    explicit TMemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::size_t Read(std::uint8_t* dst, std::size_t n) override;
    std::uint64_t Remaining() const override { return bytes_.size() - at_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// At most `limit` bytes of another source.
class TLimitedSource : public TByteSource {
public:
    TLimitedSource(TByteSource& inner, std::uint64_t limit) : inner_(inner), left_(limit) {}
    std::size_t Read(std::uint8_t* dst, std::size_t n) override;
    std::uint64_t Remaining() const override { return std::min(left_, inner_.Remaining()); }

private:
    TByteSource& inner_;
    std::uint64_t left_;
};

class TByteSink {
public:
    virtual ~TByteSink() = default;
    // Throws EVelumioError when the bytes cannot be written.
    virtual void Write(const std::uint8_t* bytes, std::size_t n) = 0;
    void Write(std::span<const std::uint8_t> bytes) { Write(bytes.data(), bytes.size()); }
};

class TVectorSink : public TByteSink {
public:
    void Write(const std::uint8_t* bytes, std::size_t n) override { bytes_.insert(bytes_.end(), bytes, bytes + n); }
    std::vector<std::uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};
