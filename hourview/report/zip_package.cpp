/*
 * Holds an archive as a list of named parts in memory. Read copies the entries out and closes the
 * file, Find, Put and Remove work on the list alone, and Bytes builds a new archive from it in a
 * memory buffer. Part order and the stored flag survive the round trip. libzip's handles sit in
 * owning pointers, so the exceptions thrown on the way do not leak them.
 */
#include "hourview/report/zip_package.h"

#include <zip.h>

#include <algorithm>
#include <memory>

#include "hourview/report/report_error.h"

namespace hourview {
namespace {

constexpr zip_uint64_t kMaxPartSize = 256u << 20;  // far beyond any workbook the reports meet

// Discarding closes the archive without writing changes, which suits both a read-only archive and
// one abandoned after an error.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

struct SourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using Source = std::unique_ptr<zip_source_t, SourceFree>;

// The text belongs to the error object, so it is copied before the object is released.
std::string ErrorText(zip_error_t* error) {
    const std::string text = zip_error_strerror(error);
    zip_error_fini(error);
    return text;
}

}  // namespace

ZipPackage ZipPackage::Read(const std::string& path) {
    int code = 0;
    Archive archive(zip_open(path.c_str(), ZIP_RDONLY, &code));
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        throw ReportError("Не удалось прочитать " + path + ": " + ErrorText(&error));
    }
    ZipPackage package;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive.get(), i, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            throw ReportError("Не удалось прочитать " + path + ": " + zip_strerror(archive.get()));
        const std::string name = stat.name;
        if (name.ends_with('/'))
            continue;  // folder entries carry nothing
        // Checked before the buffer is allocated, as the size comes from the archive's own
        // directory.
        if (stat.size > kMaxPartSize)
            throw ReportError("Слишком большая часть " + name + " в " + path);
        std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive.get(), i, 0));
        std::string data(stat.size, '\0');
        // A short read counts as failure; an empty part passes with 0 bytes read.
        if (!file || zip_fread(file.get(), data.data(), stat.size) != static_cast<zip_int64_t>(stat.size))
            throw ReportError("Не удалось прочитать " + name + " в " + path + ": " +
                              zip_strerror(archive.get()));
        package.parts_.push_back({name, std::move(data), stat.comp_method == ZIP_CM_STORE});
    }
    return package;
}

// The pointer leads into the parts vector, so adding or removing parts can invalidate it.
std::string* ZipPackage::Find(const std::string& name) {
    const auto part =
        std::find_if(parts_.begin(), parts_.end(), [&](const Part& p) { return p.name == name; });
    return part == parts_.end() ? nullptr : &part->data;
}

const std::string* ZipPackage::Find(const std::string& name) const {
    // The cast serves only to share the search; the other overload changes nothing.
    return const_cast<ZipPackage*>(this)->Find(name);
}

// An existing part keeps its position and its own stored flag; `stored` applies only to a new
// part.
void ZipPackage::Put(const std::string& name, std::string data, bool stored) {
    if (std::string* existing = Find(name))
        *existing = std::move(data);
    else
        parts_.push_back({name, std::move(data), stored});
}

void ZipPackage::Remove(const std::string& name) {
    std::erase_if(parts_, [&](const Part& p) { return p.name == name; });
}

std::string ZipPackage::Bytes() const {
    zip_error_t error;
    zip_error_init(&error);
    // The archive is written into this growing memory source, which is read back after the close.
    Source buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer)
        throw ReportError("zip: " + ErrorText(&error));
    zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
    if (archive == nullptr)
        throw ReportError("zip: " + ErrorText(&error));
    zip_source_keep(buffer.get());  // the archive's close would free it otherwise
    Archive open(archive);
    for (const Part& part : parts_) {
        // The last argument 0 leaves the memory with the part: libzip reads it as late as
        // zip_close, so parts_ must not change until then.
        zip_source_t* data = zip_source_buffer(archive, part.data.data(), part.data.size(), 0);
        const zip_int64_t index =
            data == nullptr ? -1 : zip_file_add(archive, part.name.c_str(), data, ZIP_FL_ENC_UTF_8);
        // A successful zip_file_add takes over the source; after a failure it is still ours to
        // free.
        if (index < 0) {
            zip_source_free(data);
            throw ReportError("zip: " + std::string(zip_strerror(archive)));
        }
        if (part.stored)
            zip_set_file_compression(archive, index, ZIP_CM_STORE, 0);
    }
    // The parts are compressed and written here, so many errors show up only at this point.
    if (zip_close(archive) != 0)
        throw ReportError("zip: " + std::string(zip_strerror(archive)));  // still owned: discarded
    open.release();                                                       // closed and freed
    std::string bytes;
    if (zip_source_open(buffer.get()) != 0)
        throw ReportError("zip: " + std::string(zip_error_strerror(zip_source_error(buffer.get()))));
    char chunk[65536];
    for (zip_int64_t n; (n = zip_source_read(buffer.get(), chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, static_cast<std::size_t>(n));
    zip_source_close(buffer.get());
    return bytes;
}

}  // namespace hourview
