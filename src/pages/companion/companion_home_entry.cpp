/*
 * Builds a column of companion entry rows once and afterwards changes just their text, visibility
 * and enabled state. The constructor makes the column, then the notice, the demand card and the
 * orders row in that order, and subscribes to the state last. From then on each view the state
 * sends goes through render() into the widgets kept as members. Clicks run the other way: the
 * retry button calls the state, while the cards read a location from it at click time and emit
 * openRequested.
 */
#include "pages/companion/companion_home_entry.h"

#include "components/common/nuvo_elided_label.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/companion/companion_cover.h"
#include "components/companion/companion_entry_surface.h"
#include "components/companion/companion_style.h"
#include "constants/theme/nuvo_theme.h"
#include "viewmodels/companion/companion_home_entry_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString companionEntryLabelCss(const NuvoTextStyle &style)
{
    return QStringLiteral("QLabel { %1 background: transparent; }").arg(style.styleSheet());
}

// The radius of 16 px is half the minimum height of 32 px, which gives the button fully round
// ends; change one and the other has to follow.
QString companionSmallButtonCss()
{
    const NuvoTheme theme = NuvoTheme::light();
    const NuvoColorTokens &c = theme.colors();
    const NuvoTextStyle &text = CompanionStyle::standard().entryButtonText;
    // The three-argument arg() fills %1 to %3 in one go, so the size then lands in %4 and the
    // weight in %5, as each later arg() takes the lowest number left.
    return QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 16px; padding: 0 14px;"
                          " font-size: %4px; font-weight: %5; min-height: 32px; }"
                          "QPushButton:hover { background: %3; }")
        .arg(c.accent.name(), c.onAccent.name(), c.accent.darker(110).name())
        .arg(text.pixelSize())
        .arg(text.weight());
}

QString companionTextButtonCss()
{
    const NuvoTheme theme = NuvoTheme::light();
    const NuvoColorTokens &c = theme.colors();
    const NuvoTextStyle &text = CompanionStyle::standard().entryButtonText;
    // The disabled colour %2 shows while a retry runs, because render() disables the button for
    // that time.
    return QStringLiteral("QPushButton { background: transparent; color: %1; border: none; font-size: %3px;"
                          " font-weight: %4; min-height: 44px; padding: 0 8px; }"
                          "QPushButton:disabled { color: %2; }")
        .arg(c.accent.name(), c.muted.name())
        .arg(text.pixelSize())
        .arg(text.weight());
}

} // namespace

CompanionHomeEntry::CompanionHomeEntry(std::unique_ptr<CompanionHomeEntryState> state, QWidget *parent)
    : QWidget(parent)
    , m_state(std::move(state))
{
    const CompanionStyle &style = CompanionStyle::standard();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, style.entryOuterSpacing, 0, style.entryOuterSpacing);
    column->setSpacing(0);
    // The build methods add to layout(), so the column must exist first, and the order of the
    // calls is the order on screen.
    buildNotice();
    buildDemandCard();
    buildOrdersRow();
    // Extra height goes below the rows, never into them.
    column->addStretch(1);
    // render() writes through the member pointers without checking them, so the subscription has
    // to wait until the three build methods have set them all.
    m_state->subscribe(this, [this](const CompanionHomeEntryView &view) { render(view); });
}

// Defined here because the unique_ptr needs the full state type to delete it, and the header has a
// forward declaration alone.
CompanionHomeEntry::~CompanionHomeEntry() = default;

void CompanionHomeEntry::buildNotice()
{
    const CompanionStyle &style = CompanionStyle::standard();
    // The notice and the 8 px below it come and go together.
    m_noticeHolder = new QWidget(this);
    auto *holder = new QVBoxLayout(m_noticeHolder);
    holder->setContentsMargins(0, 0, 0, style.entrySpacing);
    auto *notice = new CompanionEntrySurface(style.surface, false, m_noticeHolder);
    auto *row = new QHBoxLayout(notice);
    row->setContentsMargins(style.entryPadding, 0, style.entryPadding / 2, 0);
    auto *title = new NuvoLabel(QStringLiteral("服务状态更新失败，已有入口保留"), notice);
    title->setStyleSheet(companionEntryLabelCss(style.noticeTitle));
    title->setWordWrap(true);
    row->addWidget(title, 1);
    m_retry = new QPushButton(QStringLiteral("重试"), notice);
    m_retry->setObjectName(QStringLiteral("companion-home-retry"));
    m_retry->setStyleSheet(companionTextButtonCss());
    m_retry->setCursor(Qt::PointingHandCursor);
    connect(m_retry, &QPushButton::clicked, this, [this] { m_state->retryStatus(); });
    row->addWidget(m_retry);
    holder->addWidget(notice);
    layout()->addWidget(m_noticeHolder);
}

void CompanionHomeEntry::buildDemandCard()
{
    const CompanionStyle &style = CompanionStyle::standard();
    m_demand = new CompanionEntrySurface(style.surface, true, this);
    m_demand->setObjectName(QStringLiteral("companion-home-entry"));
    auto *row = new QHBoxLayout(m_demand);
    row->setContentsMargins(style.entryPadding, style.entryPadding, style.entryPadding, style.entryPadding);
    row->setSpacing(style.entryPadding);
    // No service type nor address: the painted path landscape.
    row->addWidget(
        new CompanionCover(QString(), QString(), style.demandCoverSize, style.demandCoverSize, true, m_demand));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *title = new NuvoLabel(QStringLiteral("发布服务需求"), m_demand);
    title->setStyleSheet(companionEntryLabelCss(style.entryTitle));
    title->setWordWrap(true);
    // Caps the title at two wrapped lines plus 2 px: a line spacing of 20 px gives 20 * 2 + 2 = 42
    // px.
    title->setMaximumHeight(QFontMetrics(style.entryTitle.font).lineSpacing() * 2 + 2);
    texts->addWidget(title);
    m_demandSubtitle = new NuvoLabel(m_demand);
    m_demandSubtitle->setStyleSheet(companionEntryLabelCss(style.entrySubtitle));
    m_demandSubtitle->setWordWrap(true);
    texts->addWidget(m_demandSubtitle);
    row->addLayout(texts, 1);
    m_demandButton = new QPushButton(m_demand);
    m_demandButton->setStyleSheet(companionSmallButtonCss());
    m_demandButton->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_demandButton, 0, Qt::AlignVCenter);
    // Shared by the card and its button. The location is read at the click, not when the card is
    // built, so it follows the latest state; an empty one emits nothing.
    const auto open = [this] {
        const QString location = m_state->state().demandLocation;
        if (!location.isEmpty())
            Q_EMIT openRequested(location);
    };
    connect(m_demand, &CompanionEntrySurface::clicked, this, open);
    connect(m_demandButton, &QPushButton::clicked, this, open);
    layout()->addWidget(m_demand);
}

void CompanionHomeEntry::buildOrdersRow()
{
    const CompanionStyle &style = CompanionStyle::standard();
    // The gap is a spacer of fixed height outside the row, and render() does not touch it, so it
    // stays when the demand card is hidden.
    layout()->addItem(new QSpacerItem(0, style.entrySpacing, QSizePolicy::Minimum, QSizePolicy::Fixed));
    m_recent = new CompanionEntrySurface(style.tintedSurface, true, this);
    m_recent->setObjectName(QStringLiteral("companion-home-recent"));
    m_recent->setMinimumHeight(style.rowMinHeight);
    auto *row = new QHBoxLayout(m_recent);
    row->setContentsMargins(style.entryPadding, 0, style.entryPadding, 0);
    row->setSpacing(style.entryPadding);
    auto *icon = new NuvoLabel(m_recent);
    icon->setPixmap(NuvoIcons::icon(NuvoIconShape::Calendar, style.icon, style.rowIconSize).pixmap(style.rowIconSize));
    row->addWidget(icon);
    auto *title = new NuvoElidedLabel(m_recent);
    title->setStyleSheet(companionEntryLabelCss(style.entryTitle));
    m_recentTitle = title;
    row->addWidget(title, 1);
    auto *arrow = new NuvoLabel(m_recent);
    arrow->setPixmap(NuvoIcons::icon(NuvoIconShape::ChevronRight, style.entrySubtitle.color, style.rowIconSize)
                         .pixmap(style.rowIconSize, style.rowIconSize));
    row->addWidget(arrow);
    connect(m_recent, &CompanionEntrySurface::clicked, this,
        [this] { Q_EMIT openRequested(m_state->state().recentLocation); });
    layout()->addWidget(m_recent);
}

// Writes every bound property on each call, so nothing from an earlier view lingers. The orders
// row has no flag of its own: it shows whenever the whole entry does.
void CompanionHomeEntry::render(const CompanionHomeEntryView &view)
{
    // Hiding the entry hides its children whatever flags they get below; those flags count again
    // once it is shown.
    setVisible(view.visible);
    m_noticeHolder->setVisible(view.showRetryNotice);
    m_retry->setEnabled(!view.retrying);
    m_retry->setText(view.retrying ? QStringLiteral("正在重试…") : QStringLiteral("重试"));
    m_demand->setVisible(view.showDemandCard);
    m_demandSubtitle->setText(view.demandSubtitle);
    m_demandButton->setText(view.demandButton);
    m_recentTitle->setFullText(view.recentTitle);
}
