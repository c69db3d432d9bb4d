#pragma once

#include "stores/messages/user_display_names.h"

#include <QString>

#include <functional>

class QWidget;

// The one call by which a view shows a person: the remark from the nearest display-name scope above the view,
// else the fallback. A view with no scope above it gets the fallback for everyone.
class UserDisplayNameContext final {
public:
    UserDisplayNameContext() = delete;

    // Also makes the view repaint whenever the lookup changes (once per view, however often it asks).
    [[nodiscard]] static QString userName(
        QWidget *view, const QString &fallback, const UserDisplayNameArgs &person = {});
    // The lookup the view sees; the empty one without a scope.
    [[nodiscard]] static UserDisplayNames namesFor(const QWidget *view);
    // For views that keep names in their texts: onChange runs on every new lookup while the view exists.
    static void onNamesChanged(QWidget *view, std::function<void()> onChange);
};
