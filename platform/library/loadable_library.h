#pragma once
// A shared library loaded at run time by the system's library search, and the functions it exports.

#include <string>

namespace platform {

class LoadableLibrary {
  public:
    enum class Failure { None, NotFound, LoadError };

    // Loads `name`; its code stays mapped after the object goes, as a library (Qt's, say) may
    // still hold pointers to its data.
    explicit LoadableLibrary(const std::string& name);
    ~LoadableLibrary();
    LoadableLibrary(const LoadableLibrary&) = delete;
    LoadableLibrary& operator=(const LoadableLibrary&) = delete;

    // None when the library is loaded; NotFound when there is no such file.
    Failure Loaded() const { return failure_; }
    // The exported function `name`, or null.
    void* Function(const char* name) const;

  private:
    void* handle_ = nullptr;
    Failure failure_ = Failure::None;
};

}  // namespace platform
