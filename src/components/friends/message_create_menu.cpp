/*
 * Shows a plus button that opens an anchored menu of the actions on offer and signals the chosen
 * one. A click starts openMenu() as a detached coroutine, which takes its rows from entries(),
 * runs the menu through the navigator's modal guard and emits actionSelected() once a choice comes
 * back. setOffers() just stores two flags that entries() reads, so a change shows at the next
 * opening. The helpers at the top paint the two icons made here, which entries() keeps in the icon
 * cache.
 */
#include "components/friends/message_create_menu.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_icon_cache.h"
#include "components/common/nuvo_icons.h"
#include "constants/theme/nuvo_theme.h"
#include "utils/guarded_navigation.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {

constexpr int kCreateMenuButtonSize = 36;
constexpr int kCreateMenuIconSize = 28;
constexpr int kCreateMenuEntryIconSize = 18;
// The scan frame: four corner brackets, each two legs of 4.5 px meeting 1.5 px inside the corner.
constexpr qreal kScanStroke = 1.8;
constexpr qreal kScanInset = 1.5;
constexpr qreal kScanLeg = 4.5;

// Menu icons are drawn at twice their size so they stay sharp on high-density screens.
QPixmap createMenuIconCanvas()
{
    // 36 device pixels at a ratio of 2 let the painters below work in 18 logical units. Without
    // the ratio the drawing would fill just a quarter of the canvas.
    QPixmap pixmap(kCreateMenuEntryIconSize * 2, kCreateMenuEntryIconSize * 2);
    pixmap.setDevicePixelRatio(2);
    // A new pixmap's contents are undefined until it is filled.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QIcon createMenuScanIcon(const QColor &color)
{
    QPixmap pixmap = createMenuIconCanvas();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, kScanStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const qreal lo = kScanInset;
    const qreal hi = kCreateMenuEntryIconSize - kScanInset;
    // dx and dy point from each corner into the frame. The top right corner lies at (16.5, 1.5)
    // with dx -1 and dy 1, so its bracket runs from (16.5, 6) through the corner to (12, 1.5).
    const struct {
        QPointF corner;
        qreal dx;
        qreal dy;
    } corners[] = { { { lo, lo }, 1, 1 }, { { hi, lo }, -1, 1 }, { { lo, hi }, 1, -1 }, { { hi, hi }, -1, -1 } };
    for (const auto &c : corners) {
        // One path for both legs lets the pen's round join shape the corner; two separate lines
        // would have no join.
        QPainterPath bracket(c.corner + QPointF(0, c.dy * kScanLeg));
        bracket.lineTo(c.corner);
        bracket.lineTo(c.corner + QPointF(c.dx * kScanLeg, 0));
        painter.drawPath(bracket);
    }
    return QIcon(pixmap);
}

// A person outline with a small plus at its upper right.
QIcon createMenuPersonAddIcon(const QColor &color)
{
    QPixmap pixmap = createMenuIconCanvas();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal size = kCreateMenuEntryIconSize;
    NuvoIcons::paint(painter, NuvoIconShape::Person, QRectF(0, size * 0.15, size * 0.8, size * 0.8), color);
    painter.setPen(QPen(color, kScanStroke, Qt::SolidLine, Qt::RoundCap));
    // In 18 units the plus is centred at (14.4, 4.5) with arms of 3.06, so it overlaps the upper
    // right of the person's 14.4 px box, which starts at y 2.7.
    const QPointF centre(size * 0.8, size * 0.25);
    const qreal arm = size * 0.17;
    painter.drawLine(centre - QPointF(arm, 0), centre + QPointF(arm, 0));
    painter.drawLine(centre - QPointF(0, arm), centre + QPointF(0, arm));
    return QIcon(pixmap);
}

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
    setFixedSize(kCreateMenuButtonSize, kCreateMenuButtonSize);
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
    const QColor color = theme.colors().muted;
    QList<AnchoredActionMenuEntry<MessageCreateAction>> list;
    // The append order is the order of the rows. The colour is part of the cache key, so another
    // colour gets its own icon instead of reusing this one.
    if (m_offerScan)
        list.append({ MessageCreateAction::scan,
            NuvoIconCache::icon("create-menu-scan", { NuvoIconCache::key(color) }, [&] { return createMenuScanIcon(color); }),
            QStringLiteral("扫一扫"),
            QStringLiteral("message_create_action_scan") });
    list.append({ MessageCreateAction::addFriend,
        NuvoIconCache::icon(
            "create-menu-add-friend", { NuvoIconCache::key(color) }, [&] { return createMenuPersonAddIcon(color); }),
        QStringLiteral("添加朋友"),
        QStringLiteral("message_create_action_addFriend") });
    if (m_offerCreateGroup)
        list.append({ MessageCreateAction::createGroup,
            NuvoIcons::icon(NuvoIconShape::People, color, kCreateMenuEntryIconSize), QStringLiteral("发起群聊"),
            QStringLiteral("message_create_action_createGroup") });
    return list;
}

QCoro::Task<void> MessageCreateMenu::openMenu()
{
    // The button can be destroyed while the menu is open, so the code after the co_await goes
    // through this pointer and not through this.
    const QPointer<MessageCreateMenu> self(this);
    const QPointer<RouteNavigator> navigator = m_navigator ? m_navigator() : nullptr;
    // entries() is evaluated here, when the lambda is made, so a later setOffers() does not alter
    // a menu already being opened.
    auto shown = GuardedNavigation::runGuardedModal(navigator, [self, rows = entries()] {
        return showAnchoredActionMenu<MessageCreateAction>(self, rows, QStringLiteral("message_create_menu_surface"));
    });
    const std::optional<std::optional<MessageCreateAction>> chosen = co_await std::move(shown);
    // The outer optional is the guard's and the inner one the menu's, which is empty after a
    // dismissal. Both must hold a value before the double dereference below.
    if (!self || !chosen || !*chosen)
        co_return;
    Q_EMIT self->actionSelected(**chosen);
}
