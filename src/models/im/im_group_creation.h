#pragma once

#include "models/im/im_client_exception.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the group-creation screen hands over once the platform has authorised the group.
struct ImGroupCreationRequest final {
    QString groupId; // the provider group id the platform assigned
    QString groupType;
    QString groupName;
    QStringList initialMemberImUserIds;
    QString creationTicket;
    std::optional<QString> avatarUrl;

    // The trimmed group id, type, name and creation ticket are all non-empty.
    [[nodiscard]] bool isUsable() const;
    // "nuvo:cg:" and the trimmed ticket: the new group's introduction.
    [[nodiscard]] QString callbackIntroduction() const;
    // Trimmed, without empty ids and repeats (the first occurrence kept).
    [[nodiscard]] QStringList normalizedInitialMemberImUserIds() const;

    friend bool operator==(const ImGroupCreationRequest &, const ImGroupCreationRequest &) = default;
};

struct ImCreatedGroup final {
    QString groupId; // trimmed

    friend bool operator==(const ImCreatedGroup &, const ImCreatedGroup &) = default;
};

enum class ImGroupCreationFailureKind {
    NotStarted, // nothing was sent to the service
    Rejected, // the service refused
    Unknown, // the result is still open
};

// "ImGroupCreationFailureKind." followed by the value name.
[[nodiscard]] QString toString(ImGroupCreationFailureKind kind);

class ImGroupCreationException final : public ImClientException {
public:
    // `stage` names the step that failed: "client_state", "request_validation", "sdk_create",
    // "sdk_result_validation" or "group_id_validation".
    ImGroupCreationException(QString message, std::optional<qint64> code, ImGroupCreationFailureKind failureKind,
        QString stage);

    [[nodiscard]] ImGroupCreationFailureKind failureKind() const { return m_failureKind; }
    [[nodiscard]] const QString &stage() const { return m_stage; }

private:
    ImGroupCreationFailureKind m_failureKind;
    QString m_stage;
};
