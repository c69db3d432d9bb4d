/*
 * Draws the companion block anew for each view the state sends. render() drops the old body and
 * then leaves nothing, puts up a single unavailable row, or stacks an optional notice, the orders
 * card, an optional workbench row, the benefit tiles and the links. The build methods return
 * finished widgets and store none of them, so m_body is the one widget render() keeps track of.
 * Retry buttons call the state; the other clicks emit openRequested with a route.
 */
#include "pages/companion/companion_mine_entry.h"

#include "components/common/nuvo_elided_label.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/companion/companion_cover.h"
#include "components/companion/companion_entry_surface.h"
#include "components/companion/companion_formats.h"
#include "components/companion/companion_style.h"
#include "components/mine/mine_card_divider.h"
#include "components/mine/mine_setting_row.h"
#include "constants/theme/nuvo_theme.h"
#include "viewmodels/companion/companion_mine_entry_state.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *entryLabel(const QString &text, const NuvoTextStyle &style, QWidget *parent)
{
    auto *label = new NuvoLabel(text, parent);
    label->setStyleSheet(QStringLiteral("QLabel { %1 background: transparent; }").arg(style.styleSheet()));
    return label;
}

QPushButton *entryTextButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    NuvoTheme::setButtonKind(button, NuvoButtonKind::Text);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Ignores the mouse so that a press on the icon reaches the row it lies in. The parent may be null
// when the caller hands the icon on to a row's options.
QWidget *iconLabel(NuvoIconShape shape, const QColor &color, int size, QWidget *parent)
{
    auto *icon = new NuvoLabel(parent);
    icon->setPixmap(NuvoIcons::icon(shape, color, size).pixmap(size, size));
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    return icon;
}

QWidget *markLabel(NuvoIconShape mark, const QColor &color, int size, QWidget *parent)
{
    auto *icon = new NuvoLabel(parent);
    icon->setPixmap(NuvoIcons::pixmap(mark, color, size, 2.0));
    // Unlike in iconLabel(), the size is fixed, so a layout cannot stretch the label beyond size
    // by size px.
    icon->setFixedSize(size, size);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    return icon;
}

} // namespace

CompanionMineEntry::CompanionMineEntry(std::unique_ptr<CompanionMineEntryState> state, QWidget *parent)
    : QWidget(parent)
    , m_state(std::move(state))
{
    setObjectName(QStringLiteral("companion-mine-entry"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Nothing but an empty column exists up to here; the first view handed to render() creates the
    // content.
    m_state->subscribe(this, [this](const CompanionMineEntryView &view) { render(view); });
}

CompanionMineEntry::~CompanionMineEntry() = default;

void CompanionMineEntry::render(const CompanionMineEntryView &view)
{
    // A retry button inside the old body may be what led here, and deleting a widget while its own
    // click signal is running can crash. So the body is hidden at once and deleted when control is
    // back in the event loop.
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
        // The branch for nothing returns without a new body, so a pointer left in place would be
        // used again by the next call after the widget is deleted.
        m_body = nullptr;
    }
    setVisible(view.shown != CompanionMineEntryView::Shown::nothing);
    if (view.shown == CompanionMineEntryView::Shown::nothing)
        return;
    if (view.shown == CompanionMineEntryView::Shown::unavailable) {
        m_body = buildUnavailable();
        layout()->addWidget(m_body);
        return;
    }
    const CompanionStyle &style = CompanionStyle::standard();
    // Must come before the build calls below: buildOrders(), buildBenefits() and buildLinks() make
    // their widgets as children of m_body.
    m_body = new QWidget(this);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(style.entryOuterSpacing);
    // The notice goes above the rest and takes nothing away: the orders, benefits and links are
    // built either way.
    if (view.showRetryNotice) {
        auto *notice = new CompanionEntrySurface(style.surface, false, m_body);
        auto *row = new QHBoxLayout(notice);
        row->setContentsMargins(style.entryPadding, 0, style.entryPadding / 2, 0);
        row->addWidget(entryLabel(QStringLiteral("状态更新失败，已有服务入口保留"), style.noticeTitle, notice), 1);
        auto *retry = entryTextButton(QStringLiteral("重试"), notice);
        connect(retry, &QPushButton::clicked, this, [this] { m_state->retryStatus(); });
        row->addWidget(retry);
        column->addWidget(notice);
    }
    column->addWidget(buildOrders(view));
    if (view.showWorkbench) {
        auto *surface = new CompanionEntrySurface(style.surface, false, m_body);
        surface->setObjectName(QStringLiteral("companion-mine-workbench-entry"));
        auto *row = new QVBoxLayout(surface);
        row->setContentsMargins(
            style.surfaceContentInset, style.surfaceContentInset, style.surfaceContentInset, style.surfaceContentInset);
        MineSettingRowOptions options;
        options.title = view.workbenchTitle;
        // Made without a parent and passed on in the options; the row, likewise made without one,
        // becomes a child of the surface when the layout adds it.
        options.leading = markLabel(NuvoIconShape::PersonAdd, style.icon, style.rowIconSize, nullptr);
        options.onTap = [this] { Q_EMIT openRequested(QStringLiteral("/companion/provider")); };
        row->addWidget(new MineSettingRow(std::move(options)));
        column->addWidget(surface);
    }
    column->addWidget(buildBenefits(view));
    column->addWidget(buildLinks(view));
    layout()->addWidget(m_body);
}

// Its parent is the entry itself, as m_body is null while this runs; the caller stores the result
// there, so the next render() removes it like any other body.
QWidget *CompanionMineEntry::buildUnavailable()
{
    const CompanionStyle &style = CompanionStyle::standard();
    auto *surface = new CompanionEntrySurface(style.surface, false, this);
    surface->setMinimumHeight(style.rowMinHeight);
    auto *row = new QHBoxLayout(surface);
    row->setContentsMargins(style.entryPadding, 0, style.entryPadding / 2, 0);
    row->addWidget(entryLabel(QStringLiteral("服务入口暂不可用"), style.noticeTitle, surface), 1);
    auto *retry = entryTextButton(QStringLiteral("重试"), surface);
    connect(retry, &QPushButton::clicked, this, [this] { m_state->retryStatus(); });
    row->addWidget(retry);
    return surface;
}

QWidget *CompanionMineEntry::buildOrders(const CompanionMineEntryView &view)
{
    const CompanionStyle &style = CompanionStyle::standard();
    auto *card = new CompanionEntrySurface(style.surface, false, m_body);
    card->setObjectName(QStringLiteral("companion-mine-orders"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(style.entryPadding, style.entryPadding / 2, style.entryPadding, style.entryPadding);
    column->setSpacing(style.entrySpacing);
    auto *header = new QHBoxLayout;
    header->addWidget(entryLabel(QStringLiteral("我的订单"), style.entryTitle, card), 1);
    auto *all = entryTextButton(QStringLiteral("全部"), card);
    all->setIcon(NuvoIcons::icon(NuvoIconShape::ChevronRight, style.icon, style.rowIconSize));
    // In a right-to-left button the icon comes after the text, which puts the arrow to the right
    // of the word.
    all->setLayoutDirection(Qt::RightToLeft);
    connect(all, &QPushButton::clicked, this, [this] { Q_EMIT openRequested(QStringLiteral("/companion/bookings")); });
    header->addWidget(all);
    column->addLayout(header);
    column->addWidget(buildRecent(view));
    // 12 px between the recent order and the order groups.
    column->addSpacing(style.entryPadding - style.entrySpacing);
    auto *groups = new QHBoxLayout;
    // Each key serves twice: "matching" gives the object name "companion-mine-group-matching" and
    // the route "/companion/bookings?status_group=matching". Changing a key therefore changes
    // both.
    const struct {
        const char16_t *label;
        const char *key;
        NuvoIconShape icon;
        QColor color;
    } entries[] = { { u"待确认", "matching", NuvoIconShape::Clock, style.icon },
        { u"待付款", "payment", NuvoIconShape::PaymentCard, style.shortcutAmber },
        { u"待出行", "upcoming", NuvoIconShape::Luggage, style.shortcutBlue },
        { u"售后", "after_sales", NuvoIconShape::SupportAgent, style.shortcutPurple } };
    for (const auto &entry : entries) {
        auto *shortcut = new CompanionEntrySurface(style.surface, true, card);
        shortcut->setObjectName(QStringLiteral("companion-mine-group-") + QString::fromLatin1(entry.key));
        auto *stack = new QVBoxLayout(shortcut);
        stack->setContentsMargins(0, style.entrySpacing, 0, style.entrySpacing);
        stack->addWidget(markLabel(entry.icon, entry.color, style.tileIconSize, shortcut), 0, Qt::AlignHCenter);
        auto *label = entryLabel(QString::fromUtf16(entry.label), style.entrySubtitle, shortcut);
        label->setAlignment(Qt::AlignCenter);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        stack->addWidget(label);
        // Captured by value, as the entries array ends with this method while the click comes
        // later.
        const QString location = QStringLiteral("/companion/bookings?status_group=") + QString::fromLatin1(entry.key);
        connect(shortcut, &CompanionEntrySurface::clicked, this, [this, location] { Q_EMIT openRequested(location); });
        groups->addWidget(shortcut, 1);
    }
    column->addLayout(groups);
    return card;
}

// Returns one of two boxes: a booking gets cover, texts and arrow and is clickable as a whole,
// while the other states get a line of text, with a retry button if loading failed.
QWidget *CompanionMineEntry::buildRecent(const CompanionMineEntryView &view)
{
    const CompanionStyle &style = CompanionStyle::standard();
    const bool booking = view.recent == CompanionMineEntryView::Recent::booking;
    auto *box = new CompanionEntrySurface(style.tintedSurface, booking, nullptr);
    box->setObjectName(QStringLiteral("companion-mine-recent"));
    box->setMinimumHeight(style.rowMinHeight);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(style.entryPadding, style.entrySpacing, style.entryPadding, style.entrySpacing);
    row->setSpacing(style.entryPadding);
    if (!booking) {
        row->addWidget(markLabel(NuvoIconShape::Note, style.entrySubtitle.color, style.rowIconSize, box));
        // Any state besides failed and empty reads as still loading, so a new value of Recent
        // would show the loading text until it gets a case here.
        const QString text = view.recent == CompanionMineEntryView::Recent::failed ? QStringLiteral("近期订单加载失败")
            : view.recent == CompanionMineEntryView::Recent::empty ? QStringLiteral("还没有订单，期待下一次出发")
                                                                  : QStringLiteral("正在加载近期订单");
        row->addWidget(entryLabel(text, style.entrySubtitle, box), 1);
        if (view.recent == CompanionMineEntryView::Recent::failed) {
            auto *retry = entryTextButton(QStringLiteral("重试"), box);
            connect(retry, &QPushButton::clicked, this, [this] { m_state->retryRecent(); });
            row->addWidget(retry);
        }
        return box;
    }
    const int cover = style.recentCoverSize;
    row->addWidget(new CompanionCover(view.recentServiceType, view.recentCover, cover, cover, true, box));
    auto *texts = new QVBoxLayout;
    auto *title = new NuvoElidedLabel(box);
    title->setStyleSheet(QStringLiteral("QLabel { %1 background: transparent; }").arg(style.entryTitle.styleSheet()));
    title->setFullText(view.recentTitle);
    texts->addWidget(title);
    texts->addWidget(entryLabel(companionTime(view.recentStart), style.entrySubtitle, box));
    auto *status = entryLabel(view.recentStatus, style.entrySubtitle, box);
    // Replaces the whole sheet that entryLabel() set, so just the colour and the background given
    // here remain.
    status->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }").arg(style.icon.name()));
    texts->addWidget(status);
    row->addLayout(texts, 1);
    row->addWidget(iconLabel(NuvoIconShape::ChevronRight, style.entrySubtitle.color, style.rowIconSize, box));
    // findChildren() looks through all levels but finds what exists now, so the loop stays after
    // the last child is added. A button put into this box would stop taking clicks; the retry
    // button above is spared by the early return.
    for (QWidget *child : box->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QString location = view.recentLocation;
    connect(box, &CompanionEntrySurface::clicked, this, [this, location] { Q_EMIT openRequested(location); });
    return box;
}

QWidget *CompanionMineEntry::buildBenefits(const CompanionMineEntryView &view)
{
    const CompanionStyle &style = CompanionStyle::standard();
    auto *grid = new QWidget(m_body);
    grid->setObjectName(QStringLiteral("companion-benefits-grid"));
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(style.entryOuterSpacing);
    // Two columns of equal width: (available width - spacing) / 2 each.
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    // Marks go by position, not by what a tile is, and start over after four: tile 4, counted from
    // 0, gets the coin again. Reordering the tiles in the view moves the icons to other tiles.
    const struct {
        NuvoIconShape mark;
        QColor color;
    } icons[] = { { NuvoIconShape::Coin, style.icon }, { NuvoIconShape::GiftBox, style.tilePink },
        { NuvoIconShape::Ticket, style.shortcutAmber }, { NuvoIconShape::GiftCard, style.tilePink } };
    for (qsizetype i = 0; i < view.tiles.size(); ++i) {
        // The object name set below is cut from the location: everything after the first "=", so a
        // location ending in "?tab=points" gives "points", and one without "=" leaves that part
        // empty.
        const CompanionBenefitTile &tile = view.tiles.at(i);
        auto *surface = new CompanionEntrySurface(style.surface, true, grid);
        // "companion-benefit-points", "companion-benefit-mall" ...: the tab of its route.
        surface->setObjectName(
            QStringLiteral("companion-benefit-") + tile.location.section(QLatin1Char('='), 1));
        // Both labels may be cut short when the tile is narrow, so the tooltip carries the full
        // title and subtitle.
        surface->setToolTip(nuvoPlainToolTip(tile.title + QStringLiteral("：") + tile.subtitle));
        auto *row = new QHBoxLayout(surface);
        row->setContentsMargins(style.entryPadding, style.entryPadding, style.entryPadding, style.entryPadding);
        row->addWidget(markLabel(icons[i % 4].mark, icons[i % 4].color, style.tileIconSize, surface));
        auto *texts = new QVBoxLayout;
        auto *title = new NuvoElidedLabel(surface);
        title->setStyleSheet(QStringLiteral("QLabel { %1 background: transparent; }").arg(style.entryTitle.styleSheet()));
        title->setFullText(tile.title);
        texts->addWidget(title);
        auto *subtitle = new NuvoElidedLabel(surface);
        subtitle->setObjectName(QStringLiteral("companion-benefit-subtitle"));
        subtitle->setStyleSheet(
            QStringLiteral("QLabel { %1 background: transparent; }").arg(style.entrySubtitle.styleSheet()));
        subtitle->setFullText(tile.subtitle);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        // Runs once icon and labels are children of the surface, so that a click anywhere on the
        // tile lands on the surface.
        for (QWidget *child : surface->findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        const QString location = tile.location;
        connect(surface, &CompanionEntrySurface::clicked, this, [this, location] { Q_EMIT openRequested(location); });
        // Fills row by row: tile 0 goes to row 0, column 0, tile 1 beside it, and tile 3 to row 1,
        // column 1. With an odd count the last row keeps an empty right half.
        layout->addWidget(surface, int(i / 2), int(i % 2));
    }
    return grid;
}

QWidget *CompanionMineEntry::buildLinks(const CompanionMineEntryView &view)
{
    const CompanionStyle &style = CompanionStyle::standard();
    auto *card = new CompanionEntrySurface(style.surface, false, m_body);
    card->setObjectName(QStringLiteral("companion-mine-links"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(
        style.surfaceContentInset, style.surfaceContentInset, style.surfaceContentInset, style.surfaceContentInset);
    column->setSpacing(0);
    struct Link {
        QString title;
        QString location;
        NuvoIconShape icon;
    };
    // These three links are there whenever the card is built; the records link is added at the end
    // when the view asks for it.
    QList<Link> links = { { QStringLiteral("我的服务订单"), QStringLiteral("/companion/bookings?scope=provider"), NuvoIconShape::Calendar },
        { QStringLiteral("我的历史服务段"), QStringLiteral("/companion/provider/history"), NuvoIconShape::Hourglass },
        { QStringLiteral("现场联系人授权"), QStringLiteral("/companion/delegates"), NuvoIconShape::People } };
    if (view.showRecordsLink)
        links.append({ QStringLiteral("积分、奖励与余额记录"), QStringLiteral("/companion/benefits?tab=income"), NuvoIconShape::Folder });
    for (qsizetype i = 0; i < links.size(); ++i) {
        // Dividers go between rows, not around them: three links get two, four get three.
        if (i > 0)
            column->addWidget(new MineCardDivider(card));
        MineSettingRowOptions options;
        options.title = links.at(i).title;
        options.leading = iconLabel(links.at(i).icon, style.icon, style.linkIconSize, nullptr);
        // A copy for the tap handler, since the list of links is gone when this method returns.
        const QString location = links.at(i).location;
        options.onTap = [this, location] { Q_EMIT openRequested(location); };
        column->addWidget(new MineSettingRow(std::move(options), card));
    }
    return card;
}
