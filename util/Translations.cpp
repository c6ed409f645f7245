/*
 * Loads one fixed translation from Qt's own translations directory and installs it only if loading
 * succeeds.
 */
#include "util/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace velloran {

namespace {

const QString kQtTranslation = QStringLiteral("qtbase_zh_CN");

} // namespace

void InstallQtTranslation(QCoreApplication &app)
{
    // The parent owns the translator, since installTranslator() doesn't, and it must outlive this
    // call.
    auto *const translator = new QTranslator(&app);
    if (translator->load(kQtTranslation, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}

} // namespace velloran
