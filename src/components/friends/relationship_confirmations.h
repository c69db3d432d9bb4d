#pragma once

#include <QString>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ProviderContainer;
class QWidget;

// Ending a friendship or blocking a user after the kit's destructive confirmation, shown over context with the
// person's name as that view shows it (remark first, else displayName). The outcome is told by toast over the
// view; true only when the action was done and every relationship view was updated. onBusy hears true when the
// request starts and false when the function ends after that. The IM user id is the other user's chat id when
// the caller knows it (a chat's settings page); the menu of profiles passes none.
QCoro::Task<bool> confirmAndRemoveFriend(QWidget *context, ProviderContainer &container, QString displayName,
    std::function<void(bool)> onBusy, qint64 friendUserId, std::optional<QString> imUserId = std::nullopt);
QCoro::Task<bool> confirmAndBlockUser(QWidget *context, ProviderContainer &container, QString displayName,
    std::function<void(bool)> onBusy, qint64 userId, std::optional<QString> imUserId = std::nullopt);
