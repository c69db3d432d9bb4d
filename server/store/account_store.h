#pragma once

#include "core/json.h"
#include "core/user_counters.h"

#include <QString>

#include <optional>

class Database;

// A user of the platform as the server keeps it. Passwords only as their salted hash.
struct Account final {
    qint64 id = 0;
    QString phone;
    QString passwordHash;
    QString coboId;
    QString nickname;
    // A path under the server's media ("/media/avatars/u1.png"), or empty; made absolute when answered.
    QString avatarPath;
    QString bio;
    QString gender;
    QString birthday;
    QString region;
    // "complete_profile" until the profile was completed, then "entry_home".
    QString nextStep;
    qint64 profileVersion = 1;
    qint64 createdAt = 0;
    // Everything else a feature keeps of a user (interests, decoration, settings), as a JSON object.
    Json extra = Json::object();
};

// The users table: the one place every feature finds a user.
class AccountStore final {
public:
    explicit AccountStore(Database &db);

    [[nodiscard]] std::optional<Account> byId(qint64 id) const;
    [[nodiscard]] std::optional<Account> byPhone(const QString &phone) const;
    [[nodiscard]] std::optional<Account> byCoboId(const QString &coboId) const;
    [[nodiscard]] bool exists(qint64 id) const;
    // Inserts the account (its id when given, else a new one) and answers the stored account.
    Account create(Account account);
    // Writes every field back; the caller bumps profileVersion where the change is a versioned edit.
    void update(const Account &account);

    // The per-user counters the families register for the account answers (posts, followers, groups ...).
    [[nodiscard]] UserCounters &counters() { return m_counters; }
    [[nodiscard]] const UserCounters &counters() const { return m_counters; }

private:
    Database &m_db;
    UserCounters m_counters;
};
