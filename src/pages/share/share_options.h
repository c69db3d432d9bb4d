#pragma once

#include "models/share/share_target.h"

#include <qcoro/qcorotask.h>

class ProviderContainer;
class QWidget;
class RouteNavigator;

// The share sheet of every share button: offers what the share capabilities switch on, creates the link as the
// user chooses and copies it, opens the chat picker or the poster page, or hands the link to WeChat. Bound to
// the calling view and the session it started in: after any wait it stops silently once either is gone.
// Shows its own toasts and never fails; completes when the chosen page has closed or at once on a dismissal.
// The navigator lets the chat picker open the chat after an unknown outcome.
QCoro::Task<void> showShareOptions(
    QWidget *context, ProviderContainer &container, ShareTarget target, RouteNavigator *navigator = nullptr);

// Creates a link and copies its URL, recording "copy_link" and showing "链接已复制". Link creation failures pass
// to the caller, which shows its own message; the caller offers it only while copying is on.
QCoro::Task<void> copyShareLink(QWidget *context, ProviderContainer &container, ShareTarget target);

// "分享帖子", "分享创作者", "分享社区", else "分享内容".
[[nodiscard]] QString shareSheetTitle(const QString &targetType);
