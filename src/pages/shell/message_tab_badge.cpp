#include "pages/shell/message_tab_badge.h"

#include "pages/shell/main_tab_bar_style.h"

MessageTabBadge::MessageTabBadge(QWidget *parent)
    : NuvoLabel(parent)
{
    const MainTabBarStyle style = MainTabBarStyle::fromTheme();
    setObjectName(QStringLiteral("mainTabBadge"));
    setAlignment(Qt::AlignCenter);
    setFont(style.badge);
    setMinimumWidth(style.badgeMinWidth);
    setFixedHeight(style.badgeHeight);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

QString MessageTabBadge::badgeText(int count)
{
    if (count <= 0)
        return {};
    return count < 100 ? QString::number(count) : QStringLiteral("99+");
}

void MessageTabBadge::setCount(int count)
{
    m_count = count;
    setText(badgeText(count));
    setVisible(count > 0);
    adjustSize();
}
