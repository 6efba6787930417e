#include "platform/textfile/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <filesystem>

namespace platform {
namespace {

// Closes the descriptor when the scope ends.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    bool Close() {
        // The member is cleared before closing, so the destructor cannot close the same number
        // again after another thread has been given it.
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

// 0 when all went out, otherwise the error number.
int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

std::string FolderOf(const std::string& path) {
    const std::string parent = std::filesystem::path(path).parent_path().string();
    return parent.empty() ? "." : parent;
}

// A rename or link is durable only once the folder entry itself is on disk.
void SyncFolder(const std::string& path) {
    Descriptor dir(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

// Opens a fresh temporary file beside path; its name is returned in temp.
int OpenTemporary(const std::string& path, mode_t mode, std::string& temp) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The process id keeps processes apart and the atomic counter keeps threads apart; O_EXCL
        // catches a name left over from an earlier process with the same id.
        temp = path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        // Only a taken name is worth another try; any other error would come back each time.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Writes the bytes to a new temporary file and flushes them; `temp` gets its name. With `set_mode`
// the file gets exactly `mode`, whatever the umask. 0 when done, otherwise the error number (the
// temporary file is then gone).
int WriteTemporary(const std::string& path, std::string_view bytes, mode_t mode, bool set_mode,
                   std::string& temp) {
    Descriptor fd(OpenTemporary(path, mode, temp));
    if (fd.get() < 0)
        return errno;
    int error = WriteAll(fd.get(), bytes);
    if (error == 0 && set_mode && ::fchmod(fd.get(), mode) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd.get()) != 0)
        error = errno;
    if (!fd.Close() && error == 0)
        error = errno;
    if (error != 0)
        ::unlink(temp.c_str());
    return error;
}

}  // namespace

FileBytes ReadFileBytes(const std::string& path) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return {std::nullopt, errno};
    std::string content;
    // One allocation for the whole file: a backlog file runs to tens of megabytes.
    struct stat info;
    if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode))
        content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return {std::nullopt, errno};
        }
        if (n == 0)
            return {std::move(content), 0};
        content.append(buffer, static_cast<std::size_t>(n));
    }
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    return ReadFileBytes(path).bytes;
}

int ReplaceFile(const std::string& path, std::string_view bytes) {
    struct stat existing;
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    std::string temp;
    // The temporary file is created with at most the final bits, so it is never wider open.
    const mode_t mode = exists ? existing.st_mode & 07777 : kDataFileMode;
    if (const int error = WriteTemporary(path, bytes, mode, true, temp))
        return error;
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return error;
    }
    SyncFolder(path);
    return 0;
}

bool SaveFileAtomic(const std::string& path, std::string_view bytes) {
    return ReplaceFile(path, bytes) == 0;
}

CreateResult CreateFileOnce(const std::string& path, std::string_view bytes, mode_t mode) {
    std::string temp;
    if (WriteTemporary(path, bytes, mode, false, temp) != 0)
        return CreateResult::Failed;
    // link() never replaces an existing name, unlike rename().
    const int linked = ::link(temp.c_str(), path.c_str());
    const int link_error = errno;
    ::unlink(temp.c_str());
    if (linked != 0)
        return link_error == EEXIST ? CreateResult::AlreadyExists : CreateResult::Failed;
    SyncFolder(path);
    return CreateResult::Created;
}

}  // namespace platform
