/*
 * Turns the signals of a window-modal QFileDialog into one awaitable path. Each call of the
 * returned chooser opens a new dialog, whose signals complete a shared Completer. An empty string
 * stands for a cancel and becomes nullopt.
 */
#include "services/im/save_location_chooser.h"

#include "async/completer.h"

#include <QFileDialog>
#include <QPointer>
#include <QWidget>

namespace {

QCoro::Task<std::optional<QString>> chooseNativeSaveLocation(
    QPointer<QWidget> parent, QStringList extensions, QString suggestedName)
{
    auto *dialog = new QFileDialog(parent.data(), QStringLiteral("保存到"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->selectFile(suggestedName);
    if (!extensions.isEmpty()) {
        QStringList patterns;
        for (const QString &extension : extensions)
            patterns.append(QStringLiteral("*.") + extension);
        // With { "png", "jpg" } the filter is "*.png *.jpg", and a name typed without a suffix
        // gets "png".
        dialog->setNameFilter(patterns.join(QLatin1Char(' ')));
        dialog->setDefaultSuffix(extensions.first());
    }
    Completer<QString> chosen;
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
        [chosen](const QString &file) mutable { chosen.complete(file); });
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [chosen]() mutable { chosen.complete(QString()); });
    // A dialog destroyed along with its parent emits neither of the signals above, so this ends
    // the wait. It also fires after a normal close, so the completer has to keep its first value.
    QObject::connect(dialog, &QObject::destroyed, [chosen]() mutable { chosen.complete(QString()); });
    dialog->open();
    auto waiting = chosen.future();
    const QString path = co_await std::move(waiting);
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

} // namespace

SaveLocationChooser nativeSaveLocationChooser(QWidget *parent, QStringList extensions)
{
    // The QPointer lets the chooser outlive the widget; the dialog then opens without a parent.
    return [parent = QPointer<QWidget>(parent), extensions](QString suggestedName) {
        return chooseNativeSaveLocation(parent, extensions, std::move(suggestedName));
    };
}
