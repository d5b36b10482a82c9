/*
 * Loads Qt's own Brazilian Portuguese texts from Qt's translation folder; the translator belongs
 * to the application, or is deleted when loading fails.
 */
#include "core/translations.h"
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace terral {

void installPortugueseTranslations(QCoreApplication &app)
{
    auto *qtBase = new QTranslator(&app);
    if (qtBase->load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(qtBase);
    else
        delete qtBase;
}

} // namespace terral
