// The working view of the staff workbench: the profile panel with the switch and the counts, the two order tabs
// and their footer of links.

#include "pages/companion/companion_provider_workbench_page.h"

#include "components/common/nuvo_label.h"
#include "components/common/nuvo_network_image.h"
#include "components/common/nuvo_secondary_tab_view.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_icons.h"
#include "components/companion/companion_async_view.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_provider_workbench_lines.h"
#include "components/companion/companion_provider_workbench_views.h"
#include "components/companion/companion_style.h"
#include "components/mine/mine_compact_switch.h"
#include "components/mine/mine_setting_row.h"
#include "pages/companion/companion_provider_order_tab.h"
#include "viewmodels/companion/companion_provider_order_tab_state.h"
#include "viewmodels/companion/companion_provider_workbench_state.h"
#include "utils/page_navigation.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <array>

namespace {

// Half the avatar's side: the widget is 2 * 27 = 54 wide and high, and the picture is requested at
// 4 * 27 = 108.
constexpr int kWorkbenchAvatarRadius = 27;

// The person on a pale green disc, the avatar without a picture.
class WorkbenchAvatarDisc final : public QWidget {
public:
    explicit WorkbenchAvatarDisc(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(2 * kWorkbenchAvatarRadius, 2 * kWorkbenchAvatarRadius);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const CompanionStyle &style = CompanionStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.tintedSurface);
        painter.drawEllipse(rect());
        // An inset of 14 on each side leaves the icon a square of 54 - 28 = 26.
        NuvoIcons::paint(painter, NuvoIconShape::Person, QRectF(rect()).adjusted(14, 14, -14, -14), style.accent);
    }
};

// Gives back a widget without a parent, so the caller has to put it in a layout. An empty address
// takes the disc directly and skips the image widget.
QWidget *workbenchAvatar(const QString &url)
{
    if (url.isEmpty())
        return new WorkbenchAvatarDisc;
    NuvoNetworkImageOptions options;
    options.fit = NuvoBoxFit::Cover;
    // 108 is twice the shown side of 54, which leaves enough pixels for a display with a scale of
    // 2.
    options.cacheWidth = 4 * kWorkbenchAvatarRadius;
    options.cacheHeight = 4 * kWorkbenchAvatarRadius;
    auto *image = new NuvoNetworkImage(options);
    image->setFixedSize(2 * kWorkbenchAvatarRadius, 2 * kWorkbenchAvatarRadius);
    // The ellipse is taken from rect(), so the fixed size has to be set before the mask. With the
    // order turned round the circle would be cut from the widget's earlier size.
    image->setMask(QRegion(image->rect(), QRegion::Ellipse));
    // A picture that fails to load shows the disc.
    image->setPlaceholder(new WorkbenchAvatarDisc);
    image->setErrorWidget(new WorkbenchAvatarDisc);
    // Set last, so that the options, the placeholder and the error widget are in place before the
    // picture is asked for.
    image->setUrl(url);
    return image;
}

// One cell of the counts row: key names the number in the dashboard, label is the caption, and
// group is the status_group value of the bookings list the cell opens. Key and group are separate
// because they can differ, as "pending_confirmation" opens "matching".
struct WorkbenchCount {
    const char *key;
    const char16_t *label;
    const char *group;
};
constexpr std::array<WorkbenchCount, 3> kWorkbenchCounts { {
    { "pending_confirmation", u"待用户确认", "matching" },
    { "upcoming", u"待出行", "upcoming" },
    { "in_service", u"服务中", "serving" },
} };

} // namespace

// Stacks the profile panel over the two order tabs. The dashboard area is still unfilled when this
// returns; render() fills it right after through renderDashboard().
QWidget *CompanionProviderWorkbenchPage::workingView(const CompanionProvider &provider)
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("companion-provider-working"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *head = new QWidget;
    auto *headColumn = new QVBoxLayout(head);
    headColumn->setContentsMargins(16, 8, 16, 4);
    headColumn->addWidget(profilePanel(provider));
    column->addWidget(head);

    // The callbacks handed to the tab view and the order tabs are plain functions, not connections
    // with a receiver that Qt would cut. The weak pointer lets them do nothing once the page is
    // gone.
    QPointer<CompanionProviderWorkbenchPage> self(this);
    // The date is optional, and an empty one is passed on to the state like a real one.
    const auto onDate = [self](std::optional<QDate> date) {
        if (self)
            self->m_state->setServiceDate(date);
    };
    // The order of the titles fixes the indexes: 0 is the open requests and 1 the provider's own
    // orders. The state's tab(), m_orderTabs and setCurrentTab() share this numbering, so they
    // must change together.
    auto *tabs = new NuvoSecondaryTabView({ QStringLiteral("可接需求"), QStringLiteral("我的订单") },
        [self, onDate](int index) -> QWidget * {
            if (!self)
                return nullptr;
            // The state's tab is handed over by dereferencing, so the state must have one for both
            // indexes. The last argument lets the order tab ask for its own footer, which footer()
            // builds afresh on each call.
            auto *tab = new CompanionProviderOrderTab(*self->m_state->tab(index), self->m_navigation, onDate, [self]() -> QWidget * {
                return self ? self->footer() : nullptr;
            });
            self->m_orderTabs[index] = tab;
            return tab;
        });
    tabs->setObjectName(QStringLiteral("companion-provider-tabs"));
    connect(tabs, &NuvoSecondaryTabView::currentChanged, this, [this](int index) { m_state->setCurrentTab(index); });
    m_tabs = tabs;
    // The stretch gives the tabs all the height that is left under the profile panel.
    column->addWidget(tabs, 1);
    return view;
}

// Lays out the avatar, name and switch, then the introduction if there is one, then the dashboard
// area. The name, switch and caption are taken from the given provider and are not updated here
// later; they follow when the body is built again.
QWidget *CompanionProviderWorkbenchPage::profilePanel(const CompanionProvider &provider)
{
    const CompanionStyle &style = CompanionStyle::standard();
    auto *panel = new CompanionPanel;
    panel->setObjectName(QStringLiteral("companion-provider-profile"));
    auto *top = new QWidget;
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(workbenchAvatar(provider.avatarUrl), 0, Qt::AlignVCenter);
    auto *names = new QVBoxLayout;
    names->setSpacing(6);
    // One line, cut with "…".
    auto *name = new CompanionProviderClampedText(companionProviderDisplayName(provider), style.cardTitle, 1);
    name->setObjectName(QStringLiteral("companion-provider-name"));
    // With the Ignored policy a long name does not widen the row: it takes the width left beside
    // the avatar and the switch and is cut there. The fixed height of one line spacing goes with
    // the limit of one line.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    name->setFixedHeight(QFontMetrics(style.cardTitle.font).lineSpacing());
    names->addWidget(name);
    names->addWidget(new CompanionBadge(QStringLiteral("服务人员 · 已审核")), 0, Qt::AlignLeft);
    row->addLayout(names, 1);
    auto *switchColumn = new QVBoxLayout;
    switchColumn->setSpacing(0);
    QPointer<CompanionProviderWorkbenchPage> self(this);
    // The callback only starts the command. The caption below is chosen from the provider's stored
    // value, so it does not move with the tap itself.
    auto *accepting = new MineCompactSwitch(provider.acceptingOrders, [self](bool value) {
        if (self)
            fireAndForget(self->m_state->setAccepting(value));
    });
    accepting->setObjectName(QStringLiteral("provider-accepting-switch"));
    accepting->setAccessibleName(QStringLiteral("接单状态"));
    // Kept so that render() can turn the switch off while a command runs, which stops a second
    // change from being started meanwhile.
    m_switch = accepting;
    switchColumn->addWidget(accepting, 0, Qt::AlignHCenter);
    auto *caption = companionProviderText(provider.acceptingOrders ? QStringLiteral("接单中") : QStringLiteral("已暂停"),
        style.cardLine, QStringLiteral("provider-accepting-caption"));
    caption->setWordWrap(false);
    caption->setAlignment(Qt::AlignHCenter);
    switchColumn->addWidget(caption, 0, Qt::AlignHCenter);
    row->addLayout(switchColumn);
    panel->addView(top);
    // An empty introduction adds no view, so the panel has no blank gap; a long one is limited to
    // two lines.
    if (!provider.introduction.isEmpty()) {
        auto *intro = new CompanionProviderClampedText(provider.introduction, style.cardLine, 2);
        intro->setObjectName(QStringLiteral("companion-provider-intro"));
        panel->addView(intro);
    }
    panel->addView(companionProviderDivider());
    auto *dashboard = new CompanionAsyncView;
    dashboard->setObjectName(QStringLiteral("companion-provider-dashboard"));
    connect(dashboard, &CompanionAsyncView::retryRequested, this, [this] { m_state->retryDashboard(); });
    // renderDashboard() finds the view through this pointer. Without it that method returns at
    // once and the panel stays unfilled.
    m_dashboard = dashboard;
    panel->addView(dashboard);
    return panel;
}

// Builds the row from kWorkbenchCounts, so a new count needs only a new entry there. The cells
// share the width equally because each has a stretch of 1.
QWidget *CompanionProviderWorkbenchPage::counts(const Json &dashboard)
{
    auto *cells = new QWidget;
    cells->setObjectName(QStringLiteral("companion-provider-counts"));
    auto *row = new QHBoxLayout(cells);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const WorkbenchCount &count : kWorkbenchCounts) {
        auto *cell = new CompanionProviderCountCell(
            companionProviderCountText(dashboard, count.key), QString::fromUtf16(count.label));
        cell->setObjectName(QStringLiteral("provider-count:") + QLatin1String(count.key));
        // For the "in_service" cell this gives
        // "/companion/bookings?scope=provider&status_group=serving". The string is built per cell
        // and captured by value, so each cell keeps its own target.
        const QString target = QStringLiteral("/companion/bookings?scope=provider&status_group=") + QLatin1String(count.group);
        connect(cell, &CompanionProviderCountCell::tapped, this, [this, target] { push(target); });
        row->addWidget(cell, 1);
    }
    return cells;
}

// Brings the dashboard area up to date on its own, apart from the body, so that a new dashboard
// value does not rebuild the profile panel and the tabs.
void CompanionProviderWorkbenchPage::renderDashboard()
{
    const AsyncValue<Json> &value = m_state->state().dashboard;
    // Leaves when there is no working view, or when this very panel already shows an equal value.
    // The flag is needed beside the comparison: after a body rebuild the value can be the same
    // while the panel is new and still empty.
    if (!m_dashboard || (m_dashboardShown && m_shownDashboard == value))
        return;
    m_dashboardShown = true;
    m_shownDashboard = value;
    m_dashboard->show(value, [this](const Json &dashboard) { return counts(dashboard); });
    // The view is as tall as what it shows: its error panel would otherwise keep the counts' row tall.
    if (QWidget *shownCounts = m_dashboard->shown() == CompanionAsyncView::Shown::content ? m_dashboard->content() : nullptr)
        m_dashboard->setFixedHeight(shownCounts->sizeHint().height());
    else if (m_dashboard->shown() == CompanionAsyncView::Shown::loading)
        m_dashboard->setFixedHeight(CompanionStyle::standard().asyncSpinnerInset * 2 + 24);
    else {
        // setFixedHeight() sets both the minimum and the maximum, so both are released here.
        // Otherwise the error panel would be squeezed into the height left by the counts or the
        // spinner.
        m_dashboard->setMinimumHeight(0);
        m_dashboard->setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

// Makes a new footer on each call, because a widget can sit in only one order tab. Each footer
// adds its own entry to m_qualifications, through which the folding block is kept in step.
QWidget *CompanionProviderWorkbenchPage::footer()
{
    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("companion-provider-footer"));
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(10);
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    auto *calendar = new CompanionProviderTile(NuvoIconShape::Calendar, QStringLiteral("我的排期"), QStringLiteral("设置可接时段"));
    calendar->setObjectName(QStringLiteral("provider-tile-calendar"));
    connect(calendar, &CompanionProviderTile::tapped, this, [this] { push(QStringLiteral("/companion/provider/calendar")); });
    auto *income = new CompanionProviderTile(NuvoIconShape::Bookmark, QStringLiteral("服务收入"), QStringLiteral("查看收益明细"));
    income->setObjectName(QStringLiteral("provider-tile-income"));
    connect(income, &CompanionProviderTile::tapped, this, [this] { push(QStringLiteral("/companion/benefits?tab=income")); });
    tiles->addWidget(calendar, 1);
    tiles->addWidget(income, 1);
    column->addLayout(tiles);

    auto *links = new CompanionProviderSection;
    links->addLink({ QStringLiteral("人员替换邀约"), NuvoIconShape::People,
        [this] { push(QStringLiteral("/companion/replacements")); }, QStringLiteral("provider-link-replacements") });
    // Gathers the three widgets that change when the block is folded or unfolded: the row, the
    // arrow in it and the block below it.
    Qualification qualification;
    auto *indicator = new NuvoLabel;
    indicator->setObjectName(QStringLiteral("provider-qualification-indicator"));
    indicator->setFixedSize(18, 18);
    qualification.indicator = indicator;
    qualification.row = links->addLink({ QStringLiteral("人员资料与资格"), NuvoIconShape::AccountBox,
        [this] { m_state->toggleQualification(); }, QStringLiteral("provider-link-qualification"), indicator });
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("provider-qualification"));
    auto *lines = new QVBoxLayout(block);
    lines->setContentsMargins(16, 4, 16, 10);
    lines->setSpacing(6);
    // The lines come from m_provider, which render() sets before it builds the working view, so
    // they belong to the profile now on screen.
    const QStringList texts = companionProviderQualificationLines(m_provider);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        lines->addWidget(companionProviderText(texts[i], CompanionStyle::standard().cardLine,
            QStringLiteral("provider-qualification-line-%1").arg(i)));
    }
    // Hidden at first, but renderQualification() below sets the real state, so a footer built
    // while the block is unfolded comes up unfolded.
    block->hide();
    links->addView(block);
    qualification.block = block;
    links->addLink({ QStringLiteral("我的历史服务段"), NuvoIconShape::Hourglass,
        [this] { push(QStringLiteral("/companion/provider/history")); }, QStringLiteral("provider-link-history") });
    links->addLink({ QStringLiteral("联系平台客服"), NuvoIconShape::ChatBubble, [this] { push(QStringLiteral("/mine/help")); },
        QStringLiteral("provider-link-help") });
    column->addWidget(links);
    // Must come before renderQualification(), which walks this list; the new footer would
    // otherwise keep the folded look and an empty arrow until the next render.
    m_qualifications.append(qualification);
    renderQualification();
    return footer;
}

// Applies the one expanded flag of the state to every footer still alive, so both order tabs agree
// whichever one was tapped.
void CompanionProviderWorkbenchPage::renderQualification()
{
    const bool expanded = m_state->state().qualificationExpanded;
    for (const Qualification &qualification : std::as_const(m_qualifications)) {
        // An order tab can take its footer with it when it is destroyed, which turns these
        // pointers null. Such entries are skipped here and dropped when render() clears the list.
        if (!qualification.block || !qualification.row || !qualification.indicator)
            continue;
        qualification.block->setVisible(expanded);
        // The chevron folded, an up-arrow unfolded; the state is read out with the row.
        qualification.indicator->setPixmap(NuvoIcons::icon(
            expanded ? NuvoIconShape::ArrowUp : NuvoIconShape::ChevronRight, CompanionStyle::standard().cardLine.color, 18)
                                               .pixmap(18, 18));
        qualification.indicator->setProperty("providerExpanded", expanded);
        qualification.row->setAccessibleDescription(expanded ? QStringLiteral("已展开") : QStringLiteral("已收起"));
    }
}
