/*
 * Looks up the scope above a view and answers from its names, or from an empty lookup when there
 * is none. Asking for a name also subscribes the view to repaints, while onNamesChanged adds a
 * callback of the caller's own.
 */
#include "stores/messages/user_display_name_context.h"

#include "stores/messages/user_display_name_scope.h"

#include <QVariant>
#include <QWidget>

namespace {

constexpr const char *kDisplayNameDependentProperty = "_nuvo_display_name_dependent";

} // namespace

QString UserDisplayNameContext::userName(QWidget *view, const QString &fallback, const UserDisplayNameArgs &person)
{
    UserDisplayNameScope *scope = UserDisplayNameScope::of(view);
    if (!scope)
        return UserDisplayNames().resolve(fallback, person);
    // The property marks the view as connected; without it each call, for instance one per paint,
    // would add another connection.
    if (view && !view->property(kDisplayNameDependentProperty).toBool()) {
        view->setProperty(kDisplayNameDependentProperty, true);
        QObject::connect(scope, &UserDisplayNameScope::namesChanged, view, [view] { view->update(); });
    }
    return scope->names().resolve(fallback, person);
}

UserDisplayNames UserDisplayNameContext::namesFor(const QWidget *view)
{
    const UserDisplayNameScope *scope = UserDisplayNameScope::of(view);
    return scope ? scope->names() : UserDisplayNames();
}

void UserDisplayNameContext::onNamesChanged(QWidget *view, std::function<void()> onChange)
{
    UserDisplayNameScope *scope = UserDisplayNameScope::of(view);
    // An empty function would throw when the signal called it.
    if (!scope || !onChange)
        return;
    // Each call adds a connection, so a view should register once. The view as context ends it
    // when the view is deleted.
    QObject::connect(scope, &UserDisplayNameScope::namesChanged, view, std::move(onChange));
}
