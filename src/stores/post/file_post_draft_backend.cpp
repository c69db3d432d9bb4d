/*
 * Keeps each draft as a file named after its key in one folder, with the file work done on a
 * worker thread. read, write, remove and keys work out the path on the calling thread, queue a job
 * through runPostDraftFileJob and await its outcome, so a failure in the job is thrown to whoever
 * awaits them. The jobs share the list of narrowed folders, which needs no lock because only the
 * single worker thread touches it.
 */
#include "stores/post/file_post_draft_backend.h"
#include "platform/storage/app_paths.h"

#include "platform/storage/owner_only_files.h"

#include "utils/client_error.h"
#include "utils/regex.h"

#include <qcoro/qcorofuture.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// A job's outcome as plain data, so the failure crosses the thread as an exception_ptr.
template<typename T> struct PostDraftFileOutcome {
    // Starts as T's default, so T must be default-constructible; it means nothing once error is
    // set.
    T value {};
    std::exception_ptr error;
};

template<typename T, typename Job> QCoro::Task<T> runPostDraftFileJob(QThreadPool *worker, Job job)
{
    using Outcome = PostDraftFileOutcome<T>;
    QFuture<Outcome> future = QtConcurrent::run(worker, [job = std::move(job)]() -> Outcome {
        Outcome outcome;
        try {
            outcome.value = job();
        } catch (...) {
            // Caught here because QtConcurrent would pass on an exception not derived from
            // QException as a QUnhandledException; this way the awaiting side gets the original
            // type.
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    Outcome outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(outcome.value);
}

ClientError postDraftStorageError(const QString &what, const QString &path, const QString &reason)
{
    return ClientError::postDraft(
        ClientError::Kind::Storage, QStringLiteral("%1 failed: %2 (%3)").arg(what, QFileInfo(path).fileName(), reason));
}

const QRegularExpression &postDraftKeyPattern()
{
    static const QRegularExpression pattern(QStringLiteral("[a-f0-9]{64}"));
    return pattern;
}

// A draft file, or the temporary file of a write.
bool isPostDraftFileName(const QString &name)
{
    for (const QLatin1String suffix : { QLatin1String(".json"), QLatin1String(".json.tmp") }) {
        // For a 73-character name ending in ".json.tmp", cutting the 9 characters of the suffix
        // leaves the 64 of the key; any other length or character fails the full match.
        if (name.endsWith(suffix) && Regex::fullMatch(postDraftKeyPattern(), name.chopped(suffix.size())))
            return true;
    }
    return false;
}

// The drafts hold the user's unpublished text and pictures: the folder and its files are the user's alone.
// narrowed: the folders this backend has narrowed already; a folder is narrowed with its files once.
void makePostDraftFolder(const QString &folder, QStringList &narrowed)
{
    if (!OwnerOnlyFiles::makeFolder(folder))
        throw postDraftStorageError(QStringLiteral("creating the draft folder"), folder, QStringLiteral("mkpath"));
    // The list can hold several folders, since the folder function is asked again for each
    // operation and may answer differently.
    if (narrowed.contains(folder))
        return;
    OwnerOnlyFiles::narrowFiles(folder, isPostDraftFileName);
    narrowed << folder;
}

std::optional<QString> readPostDraftFile(const QString &path, QStringList &narrowed)
{
    // Making the folder first means that a read before any write finds no draft instead of
    // failing.
    makePostDraftFolder(QFileInfo(path).absolutePath(), narrowed);
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw postDraftStorageError(QStringLiteral("reading a draft"), path, file.errorString());
    const QByteArray bytes = file.readAll();
    // readAll() reports no failure itself, so without this check a broken read would pass for a
    // shorter draft.
    if (file.error() != QFileDevice::NoError)
        throw postDraftStorageError(QStringLiteral("reading a draft"), path, file.errorString());
    // Stateless makes a character cut off at the end of the file an error, rather than something
    // kept for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() is lazy: the conversion to QString does the work, so hasError() tells something
    // only after this line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw postDraftStorageError(QStringLiteral("reading a draft"), path, QStringLiteral("not UTF-8"));
    return text;
}

void writePostDraftTemporary(const QString &temporary, const QByteArray &bytes)
{
    QFile file(temporary);
    // Created with the owner's mode at once; a temporary file left by an earlier write is narrowed too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, OwnerOnlyFiles::kFilePermissions)
        || !OwnerOnlyFiles::narrowFile(temporary))
        throw postDraftStorageError(QStringLiteral("writing a draft"), temporary, file.errorString());
    // A short write, as on a full disk, counts as a failure; flush() hands Qt's buffer to the
    // system, which fsync below relies on.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw postDraftStorageError(QStringLiteral("writing a draft"), temporary, file.errorString());
#ifdef Q_OS_UNIX
    // Forces the bytes to disk before the rename, so a crash cannot leave the draft's name on a
    // file whose content never arrived.
    if (::fsync(file.handle()) != 0)
        throw postDraftStorageError(QStringLiteral("writing a draft"), temporary, QStringLiteral("fsync"));
#endif
    file.close();
}

bool writePostDraftFile(const QString &path, const QByteArray &bytes, QStringList &narrowed)
{
    makePostDraftFolder(QFileInfo(path).absolutePath(), narrowed);
    // Lies beside the target, so the rename stays within one file system and the old draft remains
    // whole until it is replaced.
    const QString temporary = path + QStringLiteral(".tmp");
    std::exception_ptr failure;
    try {
        writePostDraftTemporary(temporary, bytes);
        // std::filesystem::rename replaces the target (QFile::rename does not).
        std::error_code error;
        std::filesystem::rename(
            std::filesystem::path(temporary.toStdU16String()), std::filesystem::path(path.toStdU16String()), error);
        if (error)
            throw postDraftStorageError(
                QStringLiteral("replacing a draft"), path, QString::fromStdString(error.message()));
    } catch (...) {
        // Held back so that the temporary file is removed before the failure goes on.
        failure = std::current_exception();
    }
    // After a successful rename there is nothing left here; after a failure this removes the
    // partial copy of the draft.
    if (QFileInfo(temporary).isFile())
        QFile::remove(temporary);
    if (failure)
        std::rethrow_exception(failure);
    // Only gives runPostDraftFileJob a value to carry, as its outcome cannot hold void.
    return true;
}

bool removePostDraftFile(const QString &path, QStringList &narrowed)
{
    makePostDraftFolder(QFileInfo(path).absolutePath(), narrowed);
    QFile file(path);
    // Removing a draft that does not exist succeeds.
    if (file.exists() && !file.remove())
        throw postDraftStorageError(QStringLiteral("removing a draft"), path, file.errorString());
    return true;
}

QStringList listPostDraftKeys(const QString &folder, QStringList &narrowed)
{
    makePostDraftFolder(QFileInfo(folder).absoluteFilePath(), narrowed);
    QStringList keys;
    for (const QString &name : QDir(folder).entryList({ QStringLiteral("*.json") }, QDir::Files | QDir::Hidden)) {
        // Cuts the 5 characters of ".json"; what remains must be a valid key, so other JSON files
        // in the folder are left out.
        const QString key = name.chopped(5);
        if (Regex::fullMatch(postDraftKeyPattern(), key))
            keys << key;
    }
    return keys;
}

} // namespace

FilePostDraftBackend::FilePostDraftBackend(FolderFunction folder)
    : m_folder(std::move(folder))
    , m_worker(std::make_unique<QThreadPool>())
    , m_narrowedFolders(std::make_shared<QStringList>())
{
    // One thread: the file operations of this backend never overlap.
    m_worker->setMaxThreadCount(1);
}

FilePostDraftBackend::~FilePostDraftBackend()
{
    // Jobs already queued, writes included, run to their end before the members go.
    m_worker->waitForDone();
}

QString FilePostDraftBackend::defaultFolder()
{
    return AppPaths::dataDir() + u'/' + QStringLiteral("post_drafts_v1");
}

QString FilePostDraftBackend::draftPath(const QString &key) const
{
    // The key becomes a file name, and this pattern admits no slash or dot, so the path cannot
    // leave the folder.
    if (!Regex::fullMatch(postDraftKeyPattern(), key))
        throw ClientError::invalidArgument(QStringLiteral("key"), QStringLiteral("Invalid draft key"));
    return QDir(m_folder()).filePath(key + QStringLiteral(".json"));
}

QCoro::Task<std::optional<QString>> FilePostDraftBackend::read(QString key)
{
    const QString path = draftPath(key);
    // The job captures the path and a share of the list rather than this, so it does not depend on
    // the backend's members.
    auto reading = runPostDraftFileJob<std::optional<QString>>(
        m_worker.get(), [path, narrowed = m_narrowedFolders] { return readPostDraftFile(path, *narrowed); });
    co_return co_await std::move(reading);
}

QCoro::Task<void> FilePostDraftBackend::write(QString key, QString text)
{
    const QString path = draftPath(key);
    // The text is encoded before the job is queued, so the worker gets bytes of its own.
    auto writing = runPostDraftFileJob<bool>(m_worker.get(),
        [path, bytes = text.toUtf8(), narrowed = m_narrowedFolders] { return writePostDraftFile(path, bytes, *narrowed); });
    co_await std::move(writing);
}

QCoro::Task<void> FilePostDraftBackend::remove(QString key)
{
    const QString path = draftPath(key);
    auto removing = runPostDraftFileJob<bool>(
        m_worker.get(), [path, narrowed = m_narrowedFolders] { return removePostDraftFile(path, *narrowed); });
    co_await std::move(removing);
}

QCoro::Task<QStringList> FilePostDraftBackend::keys()
{
    const QString folder = m_folder();
    auto listing = runPostDraftFileJob<QStringList>(
        m_worker.get(), [folder, narrowed = m_narrowedFolders] { return listPostDraftKeys(folder, *narrowed); });
    co_return co_await std::move(listing);
}
