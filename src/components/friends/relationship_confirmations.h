#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QWidget;
class UserRelationshipViewModel;

// Ending a friendship or blocking the holder's user after the kit's destructive confirmation, shown over context
// with the person's name as that view shows it (remark first, else displayName). The outcome is told by toast
// over the view; true only when the action was done and every relationship view was updated. The holder's state
// is true while the request runs. The IM user id is the other user's chat id when the caller knows it (a chat's
// settings page); the menu of profiles passes none.
QCoro::Task<bool> confirmAndRemoveFriend(QWidget *context, std::shared_ptr<UserRelationshipViewModel> model,
    QString displayName, std::optional<QString> imUserId = std::nullopt);
QCoro::Task<bool> confirmAndBlockUser(QWidget *context, std::shared_ptr<UserRelationshipViewModel> model,
    QString displayName, std::optional<QString> imUserId = std::nullopt);
