#pragma once

#include <QString>

// The private folder received chat attachments are downloaded into: one sub-folder per user under the
// application's cache location, readable by the owner alone. Nothing is ever written to or reused from the
// shared system temporary folder.
class ChatAttachmentCache final {
public:
    explicit ChatAttachmentCache(QString root = defaultRoot());

    [[nodiscard]] static QString defaultRoot();
    [[nodiscard]] const QString &root() const { return m_root; }

    // The user's folder, created (mode 0700, as is the root) when missing. The folder name is derived from
    // the user id, so an id can never reach outside the root. Throws a storage ClientError when the folder
    // cannot be made private, and a state ClientError for an empty id.
    [[nodiscard]] QString userDirectory(const QString &userId) const;
    // The user's folder under the root, without creating it.
    [[nodiscard]] QString folderOf(const QString &userId) const;

private:
    QString m_root;
};
