// Reading and atomic writing with POSIX calls, so that every failure is seen
// where it happens (a buffered stream would report a full disk late or not
// at all).
#include "FileIO.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TWriteFaultHook& FaultHook() {
    static TWriteFaultHook hook;
    return hook;
}

int InjectedError(TWriteStep step, int index) {
    const TWriteFaultHook& hook = FaultHook();
    return hook ? hook(step, index) : 0;
}

// The temporary files in existence, readable from a signal handler: fixed
// slots, each claimed (1) while its name is written and live (2) while the
// file may exist. A name is registered before the file is created and
// released only after it was renamed or removed, so a handler that runs at
// any moment finds every file that could be left behind.
constexpr int kTempSlots = 64;
constexpr std::size_t kTempNameBytes = 4096;
struct TTempSlot {
    std::atomic<int> state{0};
    char name[kTempNameBytes];
};
TTempSlot tempSlots[kTempSlots];
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");

int RegisterTempName(const std::string& name) {
    if (name.size() >= kTempNameBytes) return -1;
    for (int i = 0; i < kTempSlots; ++i) {
        int expected = 0;
        if (!tempSlots[i].state.compare_exchange_strong(expected, 1, std::memory_order_acquire)) continue;
        std::memcpy(tempSlots[i].name, name.c_str(), name.size() + 1);
        tempSlots[i].state.store(2, std::memory_order_release);
        return i;
    }
    return -1;  // more saves at once than slots: still saved, only not cleaned on a hard stop
}

void ReleaseTempName(int slot) {
    if (slot >= 0) tempSlots[slot].state.store(0, std::memory_order_release);
}

// The name cut to at most `bytes` bytes, never inside a UTF-8 character.
std::string Utf8Prefix(const std::string& s, std::size_t bytes) {
    if (s.size() <= bytes) return s;
    while (bytes > 0 && (static_cast<unsigned char>(s[bytes]) & 0xC0) == 0x80) --bytes;
    return s.substr(0, bytes);
}

std::string FolderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Closes and removes the temporary file unless it was put in place.
class TTempFile {
public:
    ~TTempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!name_.empty()) ::unlink(name_.c_str());
        ReleaseTempName(slot_);
    }
    // Creates a fresh file beside target; false with errno set on failure.
    bool Create(const std::string& target) {
        static std::atomic<unsigned> counter{0};
        const std::string dir = FolderOf(target);
        const std::string base = Utf8Prefix(target.substr(dir.size()), 80);  // stay well inside NAME_MAX
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = dir + "." + base + "." + std::to_string(::getpid()) + "-" +
                               std::to_string(counter.fetch_add(1)) + ".tmp";
            slot_ = RegisterTempName(name);
            int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                fd_ = fd;
                name_ = name;
                return true;
            }
            const int error = errno;
            ReleaseTempName(slot_);
            slot_ = -1;
            errno = error;
            if (error != EEXIST) return false;
        }
        return false;
    }
    int Fd() const { return fd_; }
    const std::string& Name() const { return name_; }
    int Close() {
        int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }
    void Keep() { name_.clear(); }

private:
    int fd_ = -1;
    int slot_ = -1;
    std::string name_;
};

// Collects the output into chunks of kWriteChunkBytes, each written with
// its own fault-hook step.
class TTempFileSink : public TByteSink {
public:
    TTempFileSink(TTempFile& file, const std::string& path) : file_(file), path_(path) {}
    void Write(const std::uint8_t* bytes, std::size_t n) override {
        while (n > 0) {
            if (buffer_.empty()) buffer_.reserve(kWriteChunkBytes);
            std::size_t take = std::min(n, kWriteChunkBytes - buffer_.size());
            buffer_.insert(buffer_.end(), bytes, bytes + take);
            bytes += take;
            n -= take;
            if (buffer_.size() == kWriteChunkBytes) Flush();
        }
    }
    void Flush() {
        if (buffer_.empty()) return;
        if (int e = InjectedError(TWriteStep::Write, chunk_++)) throw Failed(e);
        std::size_t done = 0;
        while (done < buffer_.size()) {
            ssize_t n = ::write(file_.Fd(), buffer_.data() + done, buffer_.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw Failed(n < 0 ? errno : ENOSPC);
            done += static_cast<std::size_t>(n);
        }
        buffer_.clear();
    }
    EVelumioError Failed(int error) const { return EVelumioError("无法写入文件 " + path_ + " (" + ErrnoReason(error) + ")"); }

private:
    TTempFile& file_;
    const std::string& path_;
    std::vector<std::uint8_t> buffer_;
    int chunk_ = 0;
};

// The file that writing to path would change: symbolic links followed (a
// relative one from its own folder). A missing final target is fine, a loop
// is not.
std::string FollowLinks(const std::string& path, const std::string& cannotCreate) {
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        std::vector<char> target(static_cast<std::size_t>(std::max<off_t>(st.st_size, 255)) + 1);
        ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size()) throw EDetailedError(cannotCreate, ErrnoReason(errno));
        std::string next(target.data(), static_cast<std::size_t>(n));
        at = next.front() == '/' ? next : FolderOf(at) + next;
    }
    throw EDetailedError(cannotCreate, ErrnoReason(ELOOP));
}

}  // namespace

void SetWriteFaultHookForTests(TWriteFaultHook hook) { FaultHook() = std::move(hook); }

void RemoveTemporaryFilesNow() noexcept {
    for (TTempSlot& slot : tempSlots)
        if (slot.state.load(std::memory_order_acquire) == 2) ::unlink(slot.name);
}

TFileSource::TFileSource(const std::string& path) : path_(path) {
    const std::string cannotOpen = "无法打开文件 " + path;
    // Non-blocking, so that a named pipe given as a picture is refused below
    // instead of waiting forever for a writer.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) throw EDetailedError(cannotOpen, ErrnoReason(errno));
    struct stat st {};
    int error = ::fstat(fd_, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : S_ISREG(st.st_mode) ? 0 : -1;
    if (error != 0) {
        ::close(fd_);
        fd_ = -1;
        throw EDetailedError(cannotOpen, error > 0 ? ErrnoReason(error) : "不是普通文件");
    }
    if (static_cast<std::uint64_t>(st.st_size) > kMaxImageFileBytes) {
        ::close(fd_);
        fd_ = -1;
        throw EVelumioError("文件过大 (" + std::to_string(st.st_size / (1024 * 1024)) + " MB)：" + path);
    }
    remaining_ = static_cast<std::uint64_t>(st.st_size);
}

TFileSource::~TFileSource() {
    if (fd_ >= 0) ::close(fd_);
}

std::size_t TFileSource::Read(std::uint8_t* dst, std::size_t n) {
    auto fill = [&](std::uint8_t* into, std::size_t want) -> std::size_t {
        for (;;) {
            ssize_t got = ::read(fd_, into, want);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) throw EDetailedError("无法打开文件 " + path_, ErrnoReason(errno));
            return static_cast<std::size_t>(got);
        }
    };
    std::size_t done = 0;
    while (done < n) {
        if (bufferAt_ < bufferEnd_) {
            std::size_t take = std::min(n - done, bufferEnd_ - bufferAt_);
            std::memcpy(dst + done, buffer_ + bufferAt_, take);
            bufferAt_ += take;
            done += take;
            continue;
        }
        // Large reads go straight to the caller; small ones through the buffer.
        std::size_t got = n - done >= sizeof buffer_ ? fill(dst + done, n - done) : fill(buffer_, sizeof buffer_);
        if (got == 0) break;  // shrank while reading: the caller sees the short read
        if (n - done >= sizeof buffer_) {
            done += got;
        } else {
            bufferAt_ = 0;
            bufferEnd_ = got;
        }
    }
    remaining_ -= std::min<std::uint64_t>(remaining_, done);
    return done;
}

void WriteFileAtomically(const std::string& path, const std::function<void(TByteSink&)>& produce) {
    const std::string cannotCreate = "无法创建文件 " + path;
    const std::string target = FollowLinks(path, cannotCreate);

    // Writing the file in place would fail, so replacing it must too.
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISREG(old.st_mode) && ::access(target.c_str(), W_OK) != 0)
        throw EDetailedError(cannotCreate, ErrnoReason(errno));

    TTempFile temp;
    if (int e = InjectedError(TWriteStep::Create, 0)) throw EDetailedError(cannotCreate, ErrnoReason(e));
    if (!temp.Create(target)) throw EDetailedError(cannotCreate, ErrnoReason(errno));

    // A replaced file keeps its permission bits, as if it had been rewritten.
    if (exists && S_ISREG(old.st_mode)) ::fchmod(temp.Fd(), old.st_mode & 07777);

    TTempFileSink sink(temp, path);
    produce(sink);
    sink.Flush();
    if (int e = InjectedError(TWriteStep::Sync, 0)) throw sink.Failed(e);
    if (::fsync(temp.Fd()) != 0) throw sink.Failed(errno);
    if (temp.Close() != 0) throw sink.Failed(errno);
    if (int e = InjectedError(TWriteStep::Rename, 0)) throw EDetailedError(cannotCreate, ErrnoReason(e));
    if (::rename(temp.Name().c_str(), target.c_str()) != 0) throw EDetailedError(cannotCreate, ErrnoReason(errno));
    temp.Keep();
}

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    WriteFileAtomically(path, [&](TByteSink& sink) { sink.Write(bytes); });
}
