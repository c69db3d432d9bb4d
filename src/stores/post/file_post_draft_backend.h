#pragma once

#include "stores/post/post_draft_backend.h"

#include <functional>
#include <memory>

class QThreadPool;

// Drafts as "<key>.json" files in a folder (the application-support directory's "post_drafts_v1"). A write goes to
// "<key>.json.tmp" first and is renamed over the file, so the file always holds a whole old or a whole new text,
// and the ".tmp" never outlives the write. File work runs on one worker thread of its own. The folder and the files
// are the user's alone (folder rwx------, files rw-------); a folder or files made earlier under a wider umask are
// narrowed on the backend's first use of the folder.
class FilePostDraftBackend final : public PostDraftBackend {
public:
    using FolderFunction = std::function<QString()>;

    explicit FilePostDraftBackend(FolderFunction folder);
    ~FilePostDraftBackend() override;

    // Every operation first refuses a key that is not 64 lower-case hexadecimal digits (an invalid-argument ClientError
    // "Invalid draft key") and creates the folder when it is missing. I/O failures are ClientError storage failures.
    [[nodiscard]] QCoro::Task<std::optional<QString>> read(QString key) override;
    [[nodiscard]] QCoro::Task<void> write(QString key, QString text) override;
    [[nodiscard]] QCoro::Task<void> remove(QString key) override;
    // The keys of the "<key>.json" files in the folder.
    [[nodiscard]] QCoro::Task<QStringList> keys() override;

    // The application-support directory followed by "/post_drafts_v1".
    [[nodiscard]] static QString defaultFolder();

private:
    [[nodiscard]] QString draftPath(const QString &key) const;

    FolderFunction m_folder;
    std::unique_ptr<QThreadPool> m_worker;
    // The folders already narrowed, touched on the worker thread only.
    std::shared_ptr<QStringList> m_narrowedFolders;
};
