/*
 * Supplies the common parts of the support screens: a column whose views are swapped as a whole, a
 * styled button, the page frame and the guarded way to another page. A page puts its sections into
 * the frame once and afterwards replaces only what the sections contain, so the frame stays in
 * place across state changes.
 */
#include "pages/membership/membership_support_scaffold.h"

#include "async/fire_and_forget.h"
#include "components/membership/membership_purchase_scaffold.h"
#include "components/membership/membership_view_style.h"
#include "routes/app_router.h"
#include "utils/guarded_navigation.h"

#include <QPushButton>
#include <QVBoxLayout>

MembershipSupportSections::MembershipSupportSections(QWidget *parent)
    : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(MembershipViewStyle::standard().contentGap);
}

void MembershipSupportSections::replace(const QList<QWidget *> &views)
{
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        // Deletion is deferred because an old button may be the sender of the click that led here.
        // Hiding it keeps it from showing over the new views meanwhile.
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    for (QWidget *view : views) {
        if (view) {
            // Buttons keep their own width at the start of the line.
            m_layout->addWidget(view, 0, qobject_cast<QPushButton *>(view) ? Qt::AlignLeft : Qt::Alignment());
            // A child added to a parent that is already visible is not shown by the reparenting
            // itself.
            view->show();
        }
    }
    // With no views the widget hides, so it takes no room in the surrounding layout.
    setVisible(!views.isEmpty());
}

QPushButton *membershipSupportButton(
    const QString &text, bool enabled, const QString &objectName, std::function<void()> onClick)
{
    auto *button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setEnabled(enabled);
    button->setCursor(Qt::PointingHandCursor);
    const MembershipViewStyle &style = MembershipViewStyle::standard();
    button->setFont(style.rowSubtitle.font);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %1; border-radius: 8px;"
                                         " padding: 6px 14px; }"
                                         " QPushButton:disabled { color: %3; border-color: %4; }")
                              .arg(style.accent.name(), style.surface.name(), style.rowSubtitle.color.name(), style.border.name()));
    // An empty callback is allowed; the click then does nothing.
    QObject::connect(button, &QPushButton::clicked, button, [onClick = std::move(onClick)] {
        if (onClick)
            onClick();
    });
    return button;
}

MembershipPurchaseScaffold *membershipSupportScaffold(const QString &title, QList<QWidget *> content,
    QPointer<AppRouter> router, std::function<QCoro::Task<void>()> onRefresh)
{
    MembershipPurchaseScaffoldOptions options;
    options.title = title;
    options.content = std::move(content);
    options.onRefresh = std::move(onRefresh);
    auto *frame = new MembershipPurchaseScaffold(std::move(options));
    frame->setNavigation(router ? router->pageNavigation() : nullptr);
    return frame;
}

void membershipSupportOpen(QPointer<AppRouter> router, QWidget *page, const QString &location)
{
    if (!router)
        return;
    // The push is a task that nobody waits for here, so callers can be plain click handlers.
    fireAndForget(GuardedNavigation::pushGuarded(router->navigatorOf(page), location));
}
