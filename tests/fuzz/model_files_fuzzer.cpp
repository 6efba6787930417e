// Feeds any bytes to the loaders of the meter list, the value file and the settings file: none may
// crash, hang or allocate beyond what the input holds. The bytes before the first NUL are the meter
// list and those after it the value file (without a NUL both get everything); the settings loader
// reads the whole input.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/trelmo/model/model_test_support.h"
#include "trelmo/model/meter_list_file.h"
#include "trelmo/model/settings_file.h"
#include "trelmo/model/value_file.h"

namespace {

// One private folder per process, so parallel fuzzing jobs do not share files; removed at exit.
const std::string& Folder() {
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "model_files_fuzzer-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return pattern;
    }();
    static const bool cleanup = std::atexit([] {
                                    std::error_code ignored;
                                    std::filesystem::remove_all(Folder(), ignored);
                                }) == 0;
    (void)cleanup;
    return folder;
}

void Write(const std::string& path, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    if (size > 0)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto* nul = size > 0 ? static_cast<const uint8_t*>(std::memchr(data, 0, size)) : nullptr;
    const size_t list_size = nul ? static_cast<size_t>(nul - data) : size;
    const uint8_t* values = nul ? nul + 1 : data;
    const size_t values_size = nul ? size - list_size - 1 : size;
    const std::string& folder = Folder();
    Write(folder + "/SEB_2.cfg", data, list_size);
    Write(folder + "/SEB_2.val", values, values_size);
    Write(folder + "/cnf.ini", data, size);

    trelmo::Tables tables;
    trelmo::Load_Cfg(tables, folder + "/SEB_2.cfg");
    trelmo::testing::NumberTags(tables);
    trelmo::Load_Val(tables, folder + "/SEB_2.val");

    trelmo::Settings settings;
    trelmo::Load_Settings(settings, folder + "/cnf.ini");
    return 0;
}
