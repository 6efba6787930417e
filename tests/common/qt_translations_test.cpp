#include "common/qt_translations.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLibraryInfo>

namespace {

// Qt's dialog buttons come out in Russian once the translations are installed; where the system has
// no Russian Qt translations the texts stay English and the call says so.
TEST(QtTranslations, DialogButtonsInRussianWhenInstalled) {
    int argc = 1;
    char name[] = "common_qt_test";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    const bool present = QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                                           QStringLiteral("/qtbase_ru.qm"));

    EXPECT_EQ(common::InstallQtTranslations(application), present);
    struct Case {
        const char* context;
        const char* english;
        const char* russian;
    };
    for (const Case& c :
         {Case{"QPlatformTheme", "Cancel", "Отмена"}, Case{"QPlatformTheme", "&Yes", "&Да"}}) {
        const QString shown = QCoreApplication::translate(c.context, c.english);
        EXPECT_EQ(shown, QString::fromUtf8(present ? c.russian : c.english)) << c.english;
    }
}

}  // namespace
