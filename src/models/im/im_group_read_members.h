#pragma once

#include <QList>
#include <QString>

#include <optional>

// One row of a group message's read or unread member list.
struct ImGroupReadMember final {
    QString userId;
    QString displayName;
    QString faceUrl; // empty when unknown

    // The display name is the first of nickname, name card and user id that is non-empty after trimming.
    [[nodiscard]] static ImGroupReadMember fromFields(const std::optional<QString> &faceUrl,
        const std::optional<QString> &nickName, const QString &userId, const std::optional<QString> &nameCard);

    friend bool operator==(const ImGroupReadMember &, const ImGroupReadMember &) = default;
};

struct ImGroupReadMemberPage final {
    QList<ImGroupReadMember> members;
    QString nextSeq; // the decimal text of the service's next sequence number
    bool isFinished = false;

    friend bool operator==(const ImGroupReadMemberPage &, const ImGroupReadMemberPage &) = default;
};
