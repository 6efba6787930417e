#include "platform/library/loadable_library.h"

#include <dlfcn.h>

#include <cstring>

namespace platform {
namespace {

// dlopen names no error code; a missing file shows in the message only.
bool Missing_File(const char* error) {
    return error && std::strstr(error, "No such file or directory");
}

}  // namespace

LoadableLibrary::LoadableLibrary(const std::string& name)
    : handle_(::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {
    if (!handle_)
        failure_ = Missing_File(::dlerror()) ? Failure::NotFound : Failure::LoadError;
}

LoadableLibrary::~LoadableLibrary() {
    if (handle_)
        ::dlclose(handle_);
}

void* LoadableLibrary::Function(const char* name) const {
    return handle_ ? ::dlsym(handle_, name) : nullptr;
}

}  // namespace platform
