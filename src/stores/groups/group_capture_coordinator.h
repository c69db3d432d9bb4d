#pragma once

#include "models/chat/group_capture_context.h"

#include <QString>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The application's screen-capture alerts of group chats: it learns from each visible group conversation which
// group is on screen (a registered surface) and watches for screenshots and recordings there. Conversation pages
// only prepare a group's context, register and unregister themselves and say when their visibility changed.
class GroupCaptureCoordinator {
public:
    virtual ~GroupCaptureCoordinator() = default;

    // The group's capture context, fetched within 3 s; none when the fetch failed or the context is not usable for
    // exactly these two ids. Never fails.
    [[nodiscard]] virtual QCoro::Task<std::optional<GroupCaptureContext>> prepareContext(
        qint64 chatGroupId, QString providerGroupId)
        = 0;
    // A surface under `key`, shown while isVisible() holds; registering the key again replaces it.
    virtual void registerSurface(const GroupCaptureContext &context, const QString &key, std::function<bool()> isVisible)
        = 0;
    virtual void surfaceVisibilityChanged() = 0;
    virtual void unregisterSurface(const QString &key) = 0;
};
