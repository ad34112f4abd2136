/*
 * Implements the shared stream helpers: error text that joins a detailed error's cause to its
 * message, ReadFull and Skip built only on the virtual Read, and the memory and limited sources,
 * whose Read clamps each request to what is left, so a count of zero marks the end.
 */
#include "ByteStream.h"

#include <algorithm>
#include <cstring>
#include <system_error>

std::string MessageWithDetail(const std::exception& error) {
    if (const auto* detailed = dynamic_cast<const EDetailedError*>(&error); detailed && !detailed->Detail().empty())
        return std::string(error.what()) + ": " + detailed->Detail();
    return error.what();
}

std::string ErrnoReason(int error) { return std::error_code(error, std::generic_category()).message(); }

bool TByteSource::ReadFull(std::uint8_t* dst, std::size_t n) {
    while (n > 0) {
        std::size_t got = Read(dst, n);
        // A zero from Read means the data ended; bytes already copied stay consumed.
        if (got == 0) return false;
        dst += got;
        n -= got;
    }
    return true;
}

bool TByteSource::Skip(std::uint64_t n) {
    std::uint8_t scratch[16384];
    while (n > 0) {
        // A 16 KiB scratch buffer lets a source that cannot seek still skip, e.g. 40000 bytes in
        // three reads.
        std::size_t got = Read(scratch, static_cast<std::size_t>(std::min<std::uint64_t>(n, sizeof scratch)));
        if (got == 0) return false;
        n -= got;
    }
    return true;
}

std::size_t TMemorySource::Read(std::uint8_t* dst, std::size_t n) {
    // at_ never passes the span's size, so this cannot underflow; at the end it yields 0.
    n = std::min(n, bytes_.size() - at_);
    if (n) std::memcpy(dst, bytes_.data() + at_, n);
    at_ += n;
    return n;
}

std::size_t TLimitedSource::Read(std::uint8_t* dst, std::size_t n) {
    std::size_t got = inner_.Read(dst, static_cast<std::size_t>(std::min<std::uint64_t>(n, left_)));
    // Only what the inner source actually gave is charged, so a short inner read keeps the rest of
    // the limit.
    left_ -= got;
    return got;
}
