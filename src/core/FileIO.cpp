// Reading and atomic writing of whole files with POSIX calls, so that every
// failure is seen where it happens (a buffered stream would report a full
// disk late or not at all).
#include "FileIO.h"

#include "Bitmap.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>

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

std::string Reason(int error) { return std::error_code(error, std::generic_category()).message(); }

// Closes and removes the temporary file unless it was put in place.
class TTempFile {
public:
    ~TTempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!name_.empty()) ::unlink(name_.c_str());
    }
    // Creates a fresh file beside target; false with errno set on failure.
    bool Create(const std::string& target) {
        static std::atomic<unsigned> counter{0};
        std::size_t slash = target.rfind('/');
        std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
        std::string base = target.substr(dir.size()).substr(0, 80);  // stay well inside NAME_MAX
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = dir + "." + base + "." + std::to_string(::getpid()) + "-" +
                               std::to_string(counter.fetch_add(1)) + ".tmp";
            int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                fd_ = fd;
                name_ = name;
                return true;
            }
            if (errno != EEXIST) return false;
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
    std::string name_;
};

}  // namespace

void SetWriteFaultHookForTests(TWriteFaultHook hook) { FaultHook() = std::move(hook); }

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    const EVelumioError cannotOpen("无法打开文件 " + path);
    // Non-blocking, so that a named pipe given as a picture is refused below
    // instead of waiting forever for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw cannotOpen;
    struct TCloser {
        int fd;
        ~TCloser() { ::close(fd); }
    } closer{fd};
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) throw cannotOpen;
    if (static_cast<std::uint64_t>(st.st_size) > kMaxImageFileBytes)
        throw EVelumioError("文件过大 (" + std::to_string(st.st_size / (1024 * 1024)) + " MB)：" + path);

    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw cannotOpen;
        if (n == 0) break;  // shrank while reading: keep what is there
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::string cannotCreate = "无法创建文件 " + path;
    auto writeFailed = [&](int error) { return EVelumioError("无法写入文件 " + path + " (" + Reason(error) + ")"); };

    TTempFile temp;
    if (InjectedError(TWriteStep::Create, 0) != 0 || !temp.Create(path)) throw EVelumioError(cannotCreate);

    // A replaced file keeps its permission bits, as if it had been rewritten.
    struct stat old{};
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(temp.Fd(), old.st_mode & 07777);

    std::size_t done = 0;
    for (int chunk = 0; done < bytes.size(); ++chunk) {
        std::size_t want = std::min(kWriteChunkBytes, bytes.size() - done);
        if (int e = InjectedError(TWriteStep::Write, chunk)) throw writeFailed(e);
        std::size_t chunkDone = 0;
        while (chunkDone < want) {
            ssize_t n = ::write(temp.Fd(), bytes.data() + done + chunkDone, want - chunkDone);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw writeFailed(n < 0 ? errno : ENOSPC);
            chunkDone += static_cast<std::size_t>(n);
        }
        done += want;
    }
    if (int e = InjectedError(TWriteStep::Sync, 0)) throw writeFailed(e);
    if (::fsync(temp.Fd()) != 0) throw writeFailed(errno);
    if (temp.Close() != 0) throw writeFailed(errno);
    if (InjectedError(TWriteStep::Rename, 0) != 0 || ::rename(temp.Name().c_str(), path.c_str()) != 0)
        throw EVelumioError(cannotCreate);
    temp.Keep();
}
