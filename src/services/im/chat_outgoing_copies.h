#pragma once

#include <QString>

// The private folder that holds the composer's scaled copies of picked pictures until they are sent or dropped:
// one sub-folder per user under the application's cache location, readable by the owner alone (the layout of
// ChatAttachmentCache). A copy is needed only while its draft lives in this process, so whatever an earlier run
// left behind goes the first time this process asks for the user's folder, and the whole folder at sign-out.
class ChatOutgoingCopies final {
public:
    explicit ChatOutgoingCopies(QString root = defaultRoot());

    [[nodiscard]] static QString defaultRoot();
    [[nodiscard]] const QString &root() const { return m_root; }

    // The user's folder, created (mode 0700, as is the root) when missing and emptied of an earlier run's
    // copies on the process's first ask. Throws a storage ClientError when the folder cannot be made private,
    // and a state ClientError for an empty id.
    [[nodiscard]] QString userDirectory(const QString &userId) const;
    // Removes the user's folder and every copy in it; true when nothing of it is left.
    bool clearUser(const QString &userId) const;

private:
    [[nodiscard]] QString folderOf(const QString &userId) const;

    QString m_root;
};
