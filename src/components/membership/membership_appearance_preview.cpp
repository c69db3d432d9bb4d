/*
 * Keeps a preview scope as a direct child object of a host widget and lets views below it follow
 * that scope. install() creates or updates the scope, of() climbs the parent chain to find the
 * nearest one, and watch() attaches an event filter to a view. The filter repeats the lookup when
 * the view is reparented or shown, moves its signal connection to the scope it finds, and calls
 * back.
 */
#include "components/membership/membership_appearance_preview.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

// Follows the scope above one view: re-connects when the view changes parent and reports every change.
class MembershipPreviewScopeWatcher final : public QObject {
public:
    MembershipPreviewScopeWatcher(QWidget *view, std::function<void()> onChange)
        : QObject(view)
        , m_view(view)
        , m_onChange(std::move(onChange))
    {
        view->installEventFilter(this);
        connectScope();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Show is handled as well because a scope may be installed, or an ancestor moved, without
        // the view itself getting a ParentChange.
        if (watched == m_view && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)) {
            MembershipAppearancePreview *before = m_scope;
            connectScope();
            // A reparent is reported even if the scope stays the same; a show is reported only if
            // the lookup found a different one.
            if (event->type() == QEvent::ParentChange || before != m_scope)
                m_onChange();
        }
        return false;
    }

private:
    void connectScope()
    {
        MembershipAppearancePreview *scope = MembershipAppearancePreview::of(m_view);
        if (scope == m_scope)
            return;
        // Drops the old scope's connection first, so a scope the view has left can no longer
        // trigger its callback.
        QObject::disconnect(m_connection);
        m_scope = scope;
        if (scope)
            m_connection = connect(scope, &MembershipAppearancePreview::changed, this, [this] { m_onChange(); });
    }

    QWidget *m_view;
    std::function<void()> m_onChange;
    // Becomes null by itself when the scope is destroyed, so the comparison in connectScope()
    // doesn't use a dangling pointer.
    QPointer<MembershipAppearancePreview> m_scope;
    QMetaObject::Connection m_connection;
};

} // namespace

MembershipAppearancePreview::MembershipAppearancePreview(QWidget *host)
    : QObject(host)
{
}

MembershipAppearancePreview *MembershipAppearancePreview::install(
    QWidget *host, const QString &themeId, std::optional<QString> themeUri)
{
    auto *scope = host->findChild<MembershipAppearancePreview *>(QString(), Qt::FindDirectChildrenOnly);
    if (!scope)
        scope = new MembershipAppearancePreview(host);
    scope->setAppearance(themeId, std::move(themeUri));
    return scope;
}

MembershipAppearancePreview *MembershipAppearancePreview::of(const QWidget *widget)
{
    for (const QWidget *at = widget; at; at = at->parentWidget()) {
        if (auto *scope = at->findChild<MembershipAppearancePreview *>(QString(), Qt::FindDirectChildrenOnly))
            return scope;
    }
    return nullptr;
}

void MembershipAppearancePreview::watch(QWidget *view, std::function<void()> onChange)
{
    new MembershipPreviewScopeWatcher(view, std::move(onChange));
}

void MembershipAppearancePreview::setAppearance(const QString &themeId, std::optional<QString> themeUri)
{
    if (themeId == m_themeId && themeUri == m_themeUri)
        return;
    m_themeId = themeId;
    m_themeUri = std::move(themeUri);
    // Emitted after both fields are stored, so a listener reading them from its slot gets the new
    // pair.
    Q_EMIT changed();
}
