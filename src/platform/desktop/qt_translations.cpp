/*
 * Looks for Qt's catalogue in an ordered list of folders and installs the first one that loads,
 * either at once or after a window's first frame.
 */
#include "platform/desktop/qt_translations.h"

#include "platform/desktop/first_frame.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

bool loadCatalogue()
{
    auto *translator = new QTranslator(qApp);
    for (const QString &folder : QtTranslations::folders()) {
        if (translator->load(QString::fromLatin1(QtTranslations::kCatalogue), folder)
            && QCoreApplication::installTranslator(translator))
            return true;
    }
    // The application is its parent and would otherwise keep the unused translator until exit.
    delete translator;
    return false;
}

} // namespace

QStringList QtTranslations::folders()
{
    QStringList found;
    if (QCoreApplication::instance())
        found.append(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")));
    found.append(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    return found;
}

bool QtTranslations::install()
{
    // Checked before the static below, so a call made before the application exists does not use
    // up the single attempt; a failed attempt is remembered like a successful one.
    if (!QCoreApplication::instance())
        return false;
    static const bool installed = loadCatalogue();
    return installed;
}

void QtTranslations::installOnceExposed(QWidget *window)
{
    FirstFrame::after(window, [] { QtTranslations::install(); });
}
