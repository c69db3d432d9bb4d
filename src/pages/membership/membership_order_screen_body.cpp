/*
 * Keeps a vertical column of widgets and, beside it, a text list of the notices in it; a rebuild
 * clears both together and then appends from top to bottom.
 */
#include "pages/membership/membership_order_screen_body.h"

#include "components/membership/membership_shared_views.h"
#include "components/membership/membership_view_style.h"

#include <QVBoxLayout>
#include <QWidget>

MembershipOrderScreenBody::MembershipOrderScreenBody()
    : m_widget(new QWidget)
    , m_layout(new QVBoxLayout(m_widget))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(MembershipViewStyle::standard().contentGap);
}

void MembershipOrderScreenBody::clear()
{
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // The deferred delete leaves the widget a child of the column for now, so without
            // hiding it the old view would stay painted among the new ones.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_notices.clear();
}

void MembershipOrderScreenBody::addWidget(QWidget *widget)
{
    m_layout->addWidget(widget);
}

void MembershipOrderScreenBody::addNotice(const QString &title, const QString &body)
{
    m_layout->addWidget(new MembershipNotice(title, body));
    m_notices.append(title + u'\n' + body);
}
