#include "components/friends/message_create_menu.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_icons.h"
#include "constants/theme/nuvo_theme.h"
#include "utils/guarded_navigation.h"

#include <QPointer>

namespace {

constexpr int kCreateMenuIconSize = 24;
constexpr int kCreateMenuEntryIconSize = 18;

} // namespace

MessageCreateMenu::MessageCreateMenu(QWidget *parent)
    : QToolButton(parent)
{
    setObjectName(QStringLiteral("message_create_menu_button"));
    setToolTip(QStringLiteral("新建"));
    setAccessibleName(QStringLiteral("新建"));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    const NuvoTheme theme = NuvoTheme::light();
    setIcon(NuvoIcons::icon(NuvoIconShape::Plus, theme.colors().text, kCreateMenuIconSize));
    setIconSize(QSize(kCreateMenuIconSize, kCreateMenuIconSize));
    connect(this, &QToolButton::clicked, this, [this] { fireAndForget(openMenu()); });
}

void MessageCreateMenu::setOffers(bool offerScan, bool offerCreateGroup)
{
    m_offerScan = offerScan;
    m_offerCreateGroup = offerCreateGroup;
}

QList<AnchoredActionMenuEntry<MessageCreateAction>> MessageCreateMenu::entries() const
{
    const NuvoTheme theme = NuvoTheme::light();
    const QColor color = theme.colors().text;
    QList<AnchoredActionMenuEntry<MessageCreateAction>> list;
    if (m_offerScan)
        list.append({ MessageCreateAction::scan, NuvoIcons::icon(NuvoIconShape::Camera, color, kCreateMenuEntryIconSize),
            QStringLiteral("扫一扫"), QStringLiteral("message_create_action_scan") });
    list.append({ MessageCreateAction::addFriend,
        NuvoIcons::icon(NuvoIconShape::Person, color, kCreateMenuEntryIconSize), QStringLiteral("添加朋友"),
        QStringLiteral("message_create_action_addFriend") });
    if (m_offerCreateGroup)
        list.append({ MessageCreateAction::createGroup,
            NuvoIcons::icon(NuvoIconShape::People, color, kCreateMenuEntryIconSize), QStringLiteral("发起群聊"),
            QStringLiteral("message_create_action_createGroup") });
    return list;
}

QCoro::Task<void> MessageCreateMenu::openMenu()
{
    const QPointer<MessageCreateMenu> self(this);
    const QPointer<RouteNavigator> navigator = m_navigator ? m_navigator() : nullptr;
    auto shown = GuardedNavigation::runGuardedModal(navigator, [self, rows = entries()] {
        return showAnchoredActionMenu<MessageCreateAction>(self, rows, QStringLiteral("message_create_menu"));
    });
    const std::optional<std::optional<MessageCreateAction>> chosen = co_await std::move(shown);
    if (!self || !chosen || !*chosen)
        co_return;
    Q_EMIT self->actionSelected(**chosen);
}
