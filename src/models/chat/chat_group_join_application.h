#pragma once

#include "utils/json.h"

#include <QMetaType>
#include <QString>
#include <QtGlobal>

// A pending request to join a group, by the applicant ("self") or through a member's invitation.
struct ChatGroupJoinApplication final {
    qint64 id = 0;
    qint64 userId = 0;
    QString nickname = QStringLiteral("申请人");
    QString applicationMessage;
    QString status = QStringLiteral("pending");
    QString requestSource = QStringLiteral("self");

    [[nodiscard]] static ChatGroupJoinApplication fromJson(const Json &object);

    [[nodiscard]] bool isMemberInvite() const { return requestSource == u"member_invite"; }
};

// Held by value in the rows of paged stores.
Q_DECLARE_METATYPE(ChatGroupJoinApplication)
