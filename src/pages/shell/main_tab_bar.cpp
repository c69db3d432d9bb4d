#include "pages/shell/main_tab_bar.h"

#include "components/common/main_tab_bar_style.h"
#include "pages/shell/message_tab_badge.h"

#include <QHBoxLayout>
#include <QToolButton>

QStringList MainTabBar::labels()
{
    return { QStringLiteral("首页"), QStringLiteral("社区"), QStringLiteral("社群"), QStringLiteral("消息"),
        QStringLiteral("我的") };
}

MainTabBar::MainTabBar(QWidget *parent)
    : QWidget(parent)
{
    const MainTabBarStyle style = MainTabBarStyle::fromTheme();
    setObjectName(QStringLiteral("mainTabBar"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(style.styleSheet());
    setFixedHeight(style.barHeight + style.dividerThickness);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, style.dividerThickness, 0, 0);
    layout->setSpacing(0);
    const QStringList names = labels();
    for (int index = 0; index < names.size(); ++index) {
        auto *button = new QToolButton(this);
        button->setText(names.at(index));
        button->setFont(style.label);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setChecked(index == m_current);
        connect(button, &QToolButton::clicked, this, [this, index] {
            // A checkable button unchecks itself on a second click; the shell owns the selection.
            m_buttons.at(index)->setChecked(index == m_current);
            Q_EMIT destinationSelected(index);
        });
        layout->addWidget(button);
        m_buttons.append(button);
    }
    m_badge = new MessageTabBadge(m_buttons.at(kMessagesTab));
}

void MainTabBar::setCurrentIndex(int index)
{
    m_current = index;
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons.at(i)->setChecked(i == index);
}

void MainTabBar::setBadgeCount(int count)
{
    m_badge->setCount(count);
    placeBadge();
}

void MainTabBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBadge();
}

void MainTabBar::placeBadge()
{
    // Over the upper right of the label's centre, as a badge over the chat bubble.
    const QWidget *host = m_buttons.at(kMessagesTab);
    m_badge->move(host->width() / 2 + m_badge->height() / 2, m_badge->height() / 4);
    m_badge->raise();
}
