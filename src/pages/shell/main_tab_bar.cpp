#include "pages/shell/main_tab_bar.h"

#include "components/common/nuvo_icons.h"
#include "pages/shell/main_tab_bar_style.h"
#include "pages/shell/message_tab_badge.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QToolButton>

#include <algorithm>

namespace {

// Per destination in branch order: the outlined icon while unselected, the filled one while selected.
struct MainTabIcons {
    NuvoIconShape unselected;
    NuvoIconShape selected;
};

constexpr MainTabIcons kMainTabIcons[] = {
    { NuvoIconShape::Home, NuvoIconShape::HomeFilled },
    { NuvoIconShape::Compass, NuvoIconShape::CompassFilled },
    { NuvoIconShape::People, NuvoIconShape::PeopleFilled },
    { NuvoIconShape::ChatBubble, NuvoIconShape::ChatBubbleFilled },
    { NuvoIconShape::Person, NuvoIconShape::PersonFilled },
};

} // namespace

QIcon MainTabBar::icon(int index)
{
    const MainTabBarStyle style = MainTabBarStyle::fromTheme();
    const MainTabIcons &shapes = kMainTabIcons[index];
    return NuvoIcons::toggleIcon(
        shapes.unselected, style.unselectedLabel, shapes.selected, style.selectedLabel, style.iconSize);
}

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
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIcon(icon(index));
        button->setIconSize(QSize(style.iconSize, style.iconSize));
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
    // Over the upper right corner of the chat bubble, which sits centred above the label.
    const MainTabBarStyle style = MainTabBarStyle::fromTheme();
    const QToolButton *host = m_buttons.at(kMessagesTab);
    const int content = style.iconSize + style.iconLabelGap + host->fontMetrics().height();
    const int iconTop = std::max(0, (host->height() - content) / 2);
    m_badge->move(
        host->width() / 2 + style.iconSize / 2 - m_badge->height() / 2, std::max(0, iconTop - m_badge->height() / 3));
    m_badge->raise();
}
