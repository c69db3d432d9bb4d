/*
 * Wraps one child in a layout without margins and holds a flag that widgets below find by walking
 * up their parents, so no pointer to the scope has to be handed down.
 */
#include "components/offline/offline_image_scope.h"

#include <QVBoxLayout>

OfflineImageScope::OfflineImageScope(QWidget *child, bool degraded, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_degraded(degraded)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_child)
        layout->addWidget(m_child);
}

void OfflineImageScope::setDegraded(bool degraded)
{
    if (m_degraded == degraded)
        return;
    m_degraded = degraded;
    Q_EMIT degradedChanged(degraded);
}

OfflineImageScope *OfflineImageScope::scopeOf(const QWidget *widget)
{
    // The walk stops at the first scope it meets, so an inner scope hides the flag of an outer
    // one.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *scope = qobject_cast<OfflineImageScope *>(const_cast<QWidget *>(w)))
            return scope;
    }
    return nullptr;
}

bool OfflineImageScope::isDegraded(const QWidget *widget)
{
    const OfflineImageScope *scope = scopeOf(widget);
    return scope && scope->degraded();
}
