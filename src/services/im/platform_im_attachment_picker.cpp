/*
 * Lets the user choose a file or an image and answers with its name, size and path. A file, or an
 * image the picker left on disk, is referenced where it lies. An image delivered as bytes is
 * written to the copy folder first, and its path is remembered in a shared set. releasePicked
 * consults that set, so it deletes such copies and leaves the user's own files alone.
 */
#include "services/im/platform_im_attachment_picker.h"

#include "async/completer.h"
#include "platform/media/image_picker.h"
#include "services/im/chat_attachment_errors.h"
#include "services/im/chat_attachment_names.h"
#include "services/im/chat_attachment_writer.h"
#include "models/im/im_message_config.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QUuid>
#include <QWidget>

namespace {

// Owner-only access, 0700; the execute bit is needed to reach files inside the folder.
constexpr QFileDevice::Permissions kCopyFolderPermissions
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

std::optional<ImBinarySource> binarySourceForPath(const QString &path)
{
    // A folder or a path that no longer exists gives nothing, the same answer as a cancelled
    // choice.
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return std::nullopt;
    return ImBinarySource{info.fileName(), info.size(), info.absoluteFilePath()};
}

} // namespace

PlatformImAttachmentPicker::PlatformImAttachmentPicker(std::shared_ptr<ImagePicker> imagePicker, CopyFolder copyFolder)
    : m_imagePicker(std::move(imagePicker))
    , m_copyFolder(std::move(copyFolder))
{
}

PlatformImAttachmentPicker::PlatformImAttachmentPicker(
    std::shared_ptr<ImagePicker> imagePicker, QString scratchDirectory)
    : PlatformImAttachmentPicker(std::move(imagePicker), [scratchDirectory] {
        // Runs each time a copy is about to be written, not at construction. mkpath also succeeds
        // for an existing folder, whose permissions are then set again.
        if (scratchDirectory.isEmpty() || !QDir().mkpath(scratchDirectory)
            || !QFile::setPermissions(scratchDirectory, kCopyFolderPermissions))
            throw ChatAttachmentErrors::storageFailed();
        return scratchDirectory;
    })
{
}

QCoro::Task<std::optional<ImBinarySource>> PlatformImAttachmentPicker::pickFile(QWidget *parent)
{
    auto *dialog = new QFileDialog(parent, QStringLiteral("选择文件"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The handlers hold copies of this completer. As the dialog deletes itself on close, destroyed
    // also follows a choice or a rejection, so the code relies on the first answer standing.
    Completer<QString> chosen;
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
        [chosen](const QString &file) mutable { chosen.complete(file); });
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [chosen]() mutable { chosen.complete(QString()); });
    // A dialog closed with its parent answers "nothing chosen" instead of leaving the caller waiting.
    QObject::connect(dialog, &QObject::destroyed, [chosen]() mutable { chosen.complete(QString()); });
    // open() returns at once, so the coroutine waits on the future without blocking in a nested
    // event loop.
    dialog->open();
    auto waiting = chosen.future();
    const QString path = co_await std::move(waiting);
    co_return binarySourceForPath(path);
}

QCoro::Task<std::optional<ImBinarySource>> PlatformImAttachmentPicker::pickImage(
    QWidget *parent, ImImagePickSource source, const ImMessageConfig &config)
{
    Q_UNUSED(source);
    ImagePickRequest request;
    request.limit = 1;
    request.imageQuality = config.imageQuality;
    // Only the width is bounded; the height limit is QWidget's largest size.
    request.maxSize = QSize(config.imageMaxWidth, QWIDGETSIZE_MAX);
    request.title = QStringLiteral("选择图片");
    // Members are copied to locals before the wait, because this picker may be destroyed while the
    // chooser is open. No member is used after it.
    std::shared_ptr<ImagePicker> picker = m_imagePicker;
    const CopyFolder copyFolder = m_copyFolder;
    const std::shared_ptr<QSet<QString>> copies = m_copies;
    auto picking = picker->pickImages(parent, std::move(request));
    const QList<PickedImageFile> picked = co_await std::move(picking);
    if (picked.isEmpty())
        co_return std::nullopt;
    const PickedImageFile &image = picked.first();
    // Without bytes the image is a file on disk. It is not added to the copies, so releasing it
    // deletes nothing.
    if (!image.bytes)
        co_return binarySourceForPath(image.path);
    if (image.bytes->isEmpty())
        co_return std::nullopt;
    const QString name = ChatAttachmentNames::attachmentFileName(image.name);
    const QString folder = copyFolder ? copyFolder() : QString();
    // The UUID keeps two picks of "photo.jpg" apart on disk, while the answer still carries the
    // plain name.
    const QString path = folder + QStringLiteral("/pick-") + QUuid::createUuid().toString(QUuid::WithoutBraces)
        + QLatin1Char('-') + name;
    // With an empty folder the path would start at the file system root, so that case fails before
    // anything is written.
    if (folder.isEmpty() || !ChatAttachmentWriter::writeBytes(path, *image.bytes))
        throw ChatAttachmentErrors::storageFailed();
    copies->insert(path);
    co_return ImBinarySource{name, image.bytes->size(), path};
}

void PlatformImAttachmentPicker::releasePicked(const ImBinarySource &source)
{
    // remove() is true just for a path still in the set, so releasing the same copy twice does
    // nothing the second time.
    if (m_copies->remove(source.path))
        QFile::remove(source.path);
}
