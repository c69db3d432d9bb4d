#pragma once

#include "providers/provider.h"

#include <QHash>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

// Who a view is showing, as far as it knows.
struct UserDisplayNameArgs final {
    std::optional<qint64> creatorId;
    bool deleted = false; // an account that no longer exists keeps the name the view has
    std::optional<QString> imUserId;
    std::optional<qint64> userId;
};

// The signed-in user's remarks by business user id, chat user id and creator id. Immutable and never blank; every
// rebuild is a new value, and two values are equal only when they are the same one, so a rebuild always reaches
// the views that show names.
class UserDisplayNames final {
public:
    // The shared empty lookup: nobody has a remark.
    UserDisplayNames();
    UserDisplayNames(
        QHash<QString, QString> byUserId, QHash<QString, QString> byImUserId, QHash<qint64, QString> byCreatorId);

    [[nodiscard]] const QHash<QString, QString> &byUserId() const { return m_maps->byUserId; }
    [[nodiscard]] const QHash<QString, QString> &byImUserId() const { return m_maps->byImUserId; }
    [[nodiscard]] const QHash<qint64, QString> &byCreatorId() const { return m_maps->byCreatorId; }

    // The remark by user id, else by chat user id, else by creator id (the first map holding an entry decides),
    // trimmed; the fallback unchanged when that is blank or there is none, and always for a deleted account.
    [[nodiscard]] QString resolve(const QString &fallback, const UserDisplayNameArgs &person = {}) const;

    friend bool operator==(const UserDisplayNames &a, const UserDisplayNames &b) { return a.m_maps == b.m_maps; }

private:
    struct Maps {
        QHash<QString, QString> byUserId;
        QHash<QString, QString> byImUserId;
        QHash<qint64, QString> byCreatorId;
    };

    std::shared_ptr<const Maps> m_maps;
};

// The lookup of the signed-in session, built from the friend remarks, the visible friends, the friends removed on
// this device and the guard snapshot; empty while signed out or while a sign-out runs.
extern const Provider<UserDisplayNames> userDisplayNamesProvider;
