#include "platform/desktop/qt_translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>
#include <QWidget>
#include <QWindow>

namespace {

// Waits for the first expose of a window, then installs the catalogue after the paint that expose runs.
class QtTranslationsExposeWatch final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, qApp, [] { QtTranslations::install(); });
            deleteLater();
        }
        return false;
    }
};

bool loadCatalogue()
{
    auto *translator = new QTranslator(qApp);
    for (const QString &folder : QtTranslations::folders()) {
        if (translator->load(QString::fromLatin1(QtTranslations::kCatalogue), folder)
            && QCoreApplication::installTranslator(translator))
            return true;
    }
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
    if (!QCoreApplication::instance())
        return false;
    static const bool installed = loadCatalogue();
    return installed;
}

void QtTranslations::installOnceExposed(QWidget *window)
{
    QWindow *handle = window ? window->windowHandle() : nullptr;
    if (!handle || handle->isExposed())
        QTimer::singleShot(0, qApp, [] { QtTranslations::install(); });
    else
        handle->installEventFilter(new QtTranslationsExposeWatch(handle));
}
