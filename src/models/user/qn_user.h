#pragma once

#include "models/user/qn_user_capabilities.h"
#include "utils/json.h"

#include <QString>
#include <QStringList>

#include <optional>

// The signed-in user's own account record, as sign-in, token refresh and the profile return it.
struct QNUser final {
    QString id;
    std::optional<QString> phoneMasked;
    QString status; // "normal" for an account in good standing
    std::optional<QString> nickname;
    std::optional<QString> avatarAssetId;
    std::optional<QString> avatarUrl;
    qint64 profileVersion = 0;
    bool creator = false;
    std::optional<QString> creatorId;
    std::optional<QString> creatorStatus;
    QStringList authProviders;
    QNUserCapabilities capabilities;

    // Throws JsonTypeError when "id" or "status" is missing or any field has the wrong type.
    [[nodiscard]] static QNUser fromJson(const Json &json);
    // The same twelve keys, in the order of the record.
    [[nodiscard]] Json toJson() const;

    [[nodiscard]] std::optional<qint64> numericId() const;
    // Granted by the capabilities, else allowed to a "normal" account whose chat is not restricted.
    [[nodiscard]] bool canCreateChatGroup() const;
    [[nodiscard]] bool isActiveCreator() const;

    friend bool operator==(const QNUser &, const QNUser &) = default;
};
