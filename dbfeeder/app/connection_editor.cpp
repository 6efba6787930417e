#include "dbfeeder/app/connection_editor.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "dbfeeder/db/database.h"
#include "dblinkcfg/dblinkcfg.h"

namespace dbfeeder {
namespace {

char* Copy(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// The editor's "test connection" button: a connection of our own, closed at once.
bool TestConnection(const char* connection_string, char** error) {
    const std::unique_ptr<Database> db = MakeQtDatabase();
    if (db->Open(connection_string))
        return true;
    if (error)
        *error = Copy(db->LastError().text);
    return false;
}

// dlopen names no error code; a missing file shows in the message only.
bool MissingFile(const char* error) {
    return error && std::strstr(error, "No such file or directory");
}

}  // namespace

EditorResult Run_Connection_Editor(std::string& connection_string, const std::string& library) {
    // Released after the call; its code stays mapped, as Qt may still hold pointers to its data.
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        if (MissingFile(::dlerror()))
            return {EditorOutcome::NotFound, "Не найден файл " + library};
        return {EditorOutcome::LoadError, "Ошибка загрузки " + library};
    }
    EditorResult result;
    const auto edit = reinterpret_cast<EditADOConnectionFunction>(::dlsym(handle, "EditADOConnection"));
    if (edit) {
        DBLinkConnection connection{Copy(connection_string), &TestConnection};
        if (connection.connection_string && edit(&connection)) {
            connection_string = connection.connection_string;
            result.outcome = EditorOutcome::Confirmed;
        }
        std::free(connection.connection_string);
    }
    ::dlclose(handle);
    return result;
}

}  // namespace dbfeeder
