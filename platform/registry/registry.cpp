/*
 * Keeps registry keys in a file and runs each change as lock, read, edit, save. The methods for a
 * single change wrap one RegistryData call for Update, so each of them reads and rewrites the
 * whole file. Changes that belong together go into one Update call, which saves them together or
 * not at all.
 */
#include "platform/registry/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/textfile/whole_file.h"

namespace platform {
namespace {

// An exclusive flock held for the scope; released when the descriptor closes.
class FileLock {
  public:
    explicit FileLock(const std::string& path) {
        // Close-on-exec keeps a started program from inheriting the descriptor, which would hold
        // the lock after this object is gone.
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0)
            return;
        while (::flock(fd_, LOCK_EX) != 0) {
            // A signal that interrupts the wait is no failure, so the lock is tried again.
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

}  // namespace

std::string Registry::DefaultPath() {
    if (const char* path = std::getenv("TRELMO_REGISTRY"); path != nullptr && *path != '\0')
        return path;
    std::filesystem::path config;
    // A relative XDG_CONFIG_HOME is passed over, as the XDG rules ask.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/')
        config = xdg;
    else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        config = std::filesystem::path(home) / ".config";
    else
        config = ".config";
    return (config / "trelmo" / "registry").string();
}

RegistryData Registry::Read() const {
    const std::optional<std::string> text = ReadWholeFile(path_);
    return text ? RegistryData::Parse(*text) : RegistryData();
}

bool Registry::Update(const std::function<bool(RegistryData&)>& change) {
    const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
    if (!folder.empty()) {
        std::error_code ignored;  // a folder that cannot be made shows as a failed lock below
        std::filesystem::create_directories(folder, ignored);
    }
    // The lock sits on a neighbouring file because the save replaces the registry file: a lock on
    // the replaced file would not stop a writer that opens the new one. `change` must not call
    // Update for the same path, since the second flock would wait for this one forever.
    const FileLock lock(path_ + ".lock");
    if (!lock.Held())
        return false;
    RegistryData data = Read();
    if (!change(data))
        return false;
    return SaveFileAtomic(path_, data.Format());
}

bool Registry::CreateKey(std::string_view key) {
    return Update([&](RegistryData& data) { return data.CreateKey(key); });
}

bool Registry::SetValue(std::string_view key, std::string_view name, std::string_view data) {
    return Update([&](RegistryData& d) { return d.SetValue(key, name, data); });
}

bool Registry::DeleteKey(std::string_view key) {
    return Update([&](RegistryData& data) {
        data.DeleteKey(key);
        return true;
    });
}

}  // namespace platform
