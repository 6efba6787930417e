#pragma once
// Qt's own texts (dialog buttons, the file dialog) in Russian, from the translations the system's
// Qt package set installs (Debian: qt6-translations-l10n).

#include <QCoreApplication>

namespace common {

// Installs Qt's Russian translations on the application; false when they are not installed (the
// texts then stay in English).
bool InstallQtTranslations(QCoreApplication& application);

}  // namespace common
