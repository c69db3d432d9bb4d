#include "main/app_provider_scope.h"

#include "providers/provider_container.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVBoxLayout>

AppProviderScope::AppProviderScope(std::unique_ptr<ProviderContainer> container, QWidget *parent)
    : QWidget(parent)
    , m_container(std::move(container))
{
    setObjectName(QStringLiteral("app-provider-scope"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

AppProviderScope::~AppProviderScope()
{
    // QWidget deletes children only after this destructor, when the container is already gone.
    delete m_child.data();
    // Pages and holders already on their way out (a popped page waits for its deferred delete) go now, while the
    // container they read is still here; else a late answer could reach one of them after the container.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void AppProviderScope::setChild(QWidget *child)
{
    delete m_child.data();
    m_child = child;
    if (child)
        layout()->addWidget(child);
}
