#include "dbfeeder/app/connection_editor.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "dbfeeder/db/database.h"
#include "dblinkcfg/dblinkcfg.h"
#include "platform/library/loadable_library.h"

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

}  // namespace

EditorResult Run_Connection_Editor(std::string& connection_string, const std::string& library) {
    const platform::LoadableLibrary editor(library);
    if (editor.Loaded() == platform::LoadableLibrary::Failure::NotFound)
        return {EditorOutcome::NotFound, "Не найден файл " + library};
    if (editor.Loaded() != platform::LoadableLibrary::Failure::None)
        return {EditorOutcome::LoadError, "Ошибка загрузки " + library};
    EditorResult result;
    const auto edit = reinterpret_cast<EditADOConnectionFunction>(editor.Function("EditADOConnection"));
    if (edit) {
        DBLinkConnection connection{Copy(connection_string), &TestConnection};
        if (connection.connection_string && edit(&connection)) {
            connection_string = connection.connection_string;
            result.outcome = EditorOutcome::Confirmed;
        }
        std::free(connection.connection_string);
    }
    return result;
}

}  // namespace dbfeeder
