#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QList>
#include <QString>

#include <optional>

// One appointment of a manager by a creator: an invitation while "pending", a manager while "active".
struct CreatorManagerDelegation final {
    qint64 id = 0;
    qint64 creatorId = 0;
    QString creatorName = QStringLiteral("创作者");
    qint64 managerUserId = 0;
    QString managerNickname = QStringLiteral("CoBo 用户");
    std::optional<QString> managerAvatarUrl;
    QString status = QStringLiteral("pending");
    qint64 version = 0;
    std::optional<Instant> expiresAt;

    [[nodiscard]] bool isPending() const { return status == QStringLiteral("pending"); }
    [[nodiscard]] bool isActive() const { return status == QStringLiteral("active"); }

    // Lenient throughout: a missing or malformed field takes its default.
    [[nodiscard]] static CreatorManagerDelegation fromJson(const Json &json);

    friend bool operator==(const CreatorManagerDelegation &, const CreatorManagerDelegation &) = default;
};

// A list of delegations with the creator's quota: the creator's own managers, or the invitations and managed
// creators of the signed-in user.
struct CreatorManagerDashboard final {
    QList<CreatorManagerDelegation> items;
    qint64 maxManagers = 3;

    // Elements of "items" that are not objects are skipped.
    [[nodiscard]] static CreatorManagerDashboard fromJson(const Json &json);

    friend bool operator==(const CreatorManagerDashboard &, const CreatorManagerDashboard &) = default;
};
