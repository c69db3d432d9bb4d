/*
 * Turns a file dialog's answer into picked files. pickImages() opens the dialog and suspends until
 * a signal reports the choice, then hands the paths to toPickedFiles(). That cuts the list to the
 * limit and lets scaledBytes() decide for each path whether a smaller copy is held in memory. A
 * picture without such a copy keeps only its path and is read from disk later.
 */
#include "platform/media/file_dialog_image_picker.h"

#include "async/completer.h"
#include "platform/images/image_scaling.h"

#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeDatabase>

#include <algorithm>

namespace {

// Every common picture type, so that the caller can tell the user which of them it does not take.

// The picture re-encoded in its own format when it exceeds the maximum size; none otherwise.
std::optional<QByteArray> scaledBytes(const QString &path, const ImagePickRequest &request)
{
    if (!request.maxSize)
        return std::nullopt;
    // The size is asked for before any pixels are decoded, so a picture that already fits costs
    // little. An unknown size counts as fitting.
    QImageReader reader(path);
    const QSize size = reader.size();
    const QSize limit = *request.maxSize;
    if (!size.isValid() || (size.width() <= limit.width() && size.height() <= limit.height()))
        return std::nullopt;
    // Asked before read(), because the reader reports no format once the picture has been read.
    const QByteArray format = reader.format();
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // For example, 4000 x 3000 under a limit of 2048 x 2048 becomes 2048 x 1536.
    const QImage scaled = ImageScaling::smoothScaled(image, image.size().scaled(limit, Qt::KeepAspectRatio));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(std::clamp(request.imageQuality, 0, 100));
    // A format Qt reads but cannot write ends here, and the file is then handed over at its
    // original size.
    if (!writer.write(scaled))
        return std::nullopt;
    return bytes;
}

} // namespace

QList<PickedImageFile> FileDialogImagePicker::toPickedFiles(const QStringList &paths, const ImagePickRequest &request)
{
    const QMimeDatabase types;
    QList<PickedImageFile> picked;
    for (const QString &path : paths) {
        // A limit of 0 or less still lets one file through; with a limit of 3, five paths give the
        // first three.
        if (picked.size() >= std::max(1, request.limit))
            break;
        PickedImageFile file;
        file.path = path;
        file.name = QFileInfo(path).fileName();
        // Judged by the file name alone, without opening the file; an unknown extension yields the
        // default type, which becomes an empty string below.
        const QMimeType type = types.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
        file.mimeType = type.isDefault() ? QString() : type.name();
        file.bytes = scaledBytes(path, request);
        picked.append(std::move(file));
    }
    return picked;
}

QCoro::Task<QList<PickedImageFile>> FileDialogImagePicker::pickImages(QWidget *parent, ImagePickRequest request)
{
    auto *dialog = new QFileDialog(parent, request.title.isEmpty() ? QStringLiteral("选择图片") : request.title);
    // The dialog itself does not cap the number of files; toPickedFiles() drops the surplus.
    dialog->setFileMode(request.limit > 1 ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setNameFilter(request.nameFilter.value_or(QStringLiteral("图片 (*.jpg *.jpeg *.png *.webp *.gif *.bmp *.heic *.heif)")));
    // Closing deletes the dialog, so destroyed also follows a normal choice and completes `chosen`
    // again after the real answer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    Completer<QStringList> chosen;
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
        [chosen](const QStringList &files) mutable { chosen.complete(files); });
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [chosen]() mutable { chosen.complete(QStringList()); });
    // A dialog closed with its parent answers "nothing chosen" instead of leaving the caller waiting.
    QObject::connect(dialog, &QObject::destroyed, [chosen]() mutable { chosen.complete(QStringList()); });
    // Returns at once, so the handlers above must already be connected.
    dialog->open();
    auto waiting = chosen.future();
    const QStringList paths = co_await std::move(waiting);
    // `request` was taken by value, so it is still valid after the wait.
    co_return toPickedFiles(paths, request);
}
