/*
 * Shows the record of one service segment inside a scaffold with a refresh button. The page
 * subscribes to its state object, and each change runs render(), which passes the command status
 * to the scaffold, rebuilds the panels if the read differs from the one last shown, and raises a
 * toast for a new notice. User actions travel the other way, as refresh, dismiss and appeal calls
 * on the state, or as guarded pushes to other routes. The appeal runs as a detached coroutine, so
 * it holds guarded pointers and tests the page again after its dialog.
 */
#include "pages/companion/companion_history_detail_page.h"

#include "api/companion/companion_history.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_toast.h"
#include "components/companion/companion_benefit_views.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_dialogs.h"
#include "components/companion/companion_formats.h"
#include "components/companion/companion_record_async.h"
#include "components/companion/companion_record_field.h"
#include "components/companion/companion_scaffold.h"
#include "components/companion/companion_style.h"
#include "constants/routes/app_routes.h"
#include "constants/theme/nuvo_theme.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/companion/companion_history_detail_state.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kHistoryIconSize = 28;

QPushButton *historyButton(const QString &text, const QString &key, NuvoButtonKind kind)
{
    auto *button = new QPushButton(text);
    button->setObjectName(key);
    NuvoTheme::setButtonKind(button, kind);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QWidget *historyNote(const QString &text)
{
    return companionBenefitText(text, 13, 400, CompanionStyle::standard().cardLine.color);
}

// "yyyy-MM-dd HH:mm（北京时间）", a line break, "至 " and the end.
QString historySpan(const CompanionServiceHistory &segment)
{
    return companionTime(segment.startAt) + QStringLiteral("\n至 ") + companionTime(segment.endAt);
}

QWidget *historyStatusBox(const CompanionServiceHistory &segment)
{
    const CompanionStyle &style = CompanionStyle::standard();
    auto *box = new QFrame;
    // The name doubles as the style sheet's id selector, which keeps the background and radius on
    // this box; a rule without a selector would also reach the labels inside it.
    box->setObjectName(QStringLiteral("companion-history-status"));
    box->setStyleSheet(QStringLiteral("#companion-history-status { background: %1; border-radius: %2px; }")
                           .arg(style.tintedSurface.name())
                           .arg(style.panelRadius));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(style.panelPadding, style.panelPadding, style.panelPadding, style.panelPadding);
    row->setSpacing(12);
    auto *icon = new NuvoLabel;
    // The size is in device-independent pixels and the ratio is passed along with it, so at a
    // ratio of 2 the 28 px icon is requested at 56 device pixels and stays sharp.
    icon->setPixmap(NuvoIcons::icon(NuvoIconShape::History, style.accent, kHistoryIconSize)
                        .pixmap(QSize(kHistoryIconSize, kHistoryIconSize), box->devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *status = companionBenefitText(companionHistoryStatus(segment.status), style.sectionTitle.pixelSize(),
        style.sectionTitle.weight(), style.sectionTitle.color, QStringLiteral("companion-history-status-label"));
    texts->addWidget(status);
    texts->addWidget(historyNote(QStringLiteral("仅展示你本人承接的原服务记录")));
    row->addLayout(texts, 1);
    return box;
}

QWidget *historyDivider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    // With the frame's own border off, the background filling the fixed height of 1 px is the
    // visible line.
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(CompanionStyle::standard().surfaceBorder.name()));
    return line;
}

} // namespace

CompanionHistoryDetailPage::CompanionHistoryDetailPage(
    std::unique_ptr<CompanionHistoryDetailState> state, QPointer<PageNavigation> navigation, Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_navigation(std::move(navigation))
    , m_clock(clock)
    , m_state(std::move(state))
{
    setObjectName(QStringLiteral("companion-history-detail-page"));
    m_record = new CompanionRecordAsync;
    connect(m_record, &CompanionRecordAsync::retryRequested, this, [this] { m_state->refresh(); });

    // The button and F5 (the desktop's pull-to-refresh) read the record again; its failure is the view's to show.
    QToolButton *refresh = companionRefreshButton(QStringLiteral("刷新服务记录详情"), QStringLiteral("companion-history-detail-refresh"));

    CompanionScaffoldOptions frame;
    frame.title = QStringLiteral("服务记录详情");
    frame.body = m_record;
    frame.actions = { refresh };
    frame.showsCommandError = true;
    frame.key = QStringLiteral("companion-history-detail-scaffold");
    // A retry inside the record view calls refresh(), while this path starts pullRefresh() as a
    // detached task.
    frame.refresh = [this] { fireAndForget(m_state->pullRefresh()); };
    frame.refreshButton = refresh;
    // Copied rather than moved, because push() and appeal() still need the page's own pointer.
    frame.navigation = m_navigation;
    m_scaffold = new CompanionScaffold(std::move(frame));
    connect(m_scaffold, &CompanionScaffold::dismissRequested, this, [this] { m_state->dismissError(); });
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_scaffold);

    // The view handed to the callback is ignored; render() reads the state itself, so the direct
    // call below and later notifications take the same path. Both come last because render() uses
    // m_scaffold and m_record.
    m_state->subscribe(this, [this](const CompanionHistoryDetailView &) { render(); });
    render();
}

// Defined here, where the state's header is included, because the page's header only
// forward-declares the type that the unique_ptr has to delete.
CompanionHistoryDetailPage::~CompanionHistoryDetailPage() = default;

// Runs for each state notification, so every step has to be harmless when repeated with an
// unchanged state.
void CompanionHistoryDetailPage::render()
{
    const CompanionHistoryDetailView &view = m_state->state();
    m_scaffold->setCommandState(view.commandRunning, view.commandFailure);
    // Null until a record that can be appealed has been built, and again once that button is
    // destroyed. Toggling the existing button lets a command start and end without a rebuild of
    // the record.
    if (m_appealButton)
        m_appealButton->setEnabled(!view.commandRunning);
    // The record is built again only when its read changed, not for every move of the command runner.
    if (!m_detailShown || !(m_shownDetail == view.detail)) {
        // The flag is what forces the first show(): a default-constructed m_shownDetail might
        // equal the first read, and the comparison alone would then leave the record view without
        // any value.
        m_detailShown = true;
        m_shownDetail = view.detail;
        m_record->show(view.detail, [this](const CompanionHistoryDetail &detail) { return dataView(detail); });
    }
    if (view.noticeSerial != m_noticeShown && !view.notice.isEmpty()) {
        // Remembering the serial rather than the text shows one toast per notice: with 0 stored,
        // serial 1 raises a toast and stores 1, and further renders at serial 1 stay silent. The
        // same text under a new serial is shown again. An empty notice leaves the stored serial as
        // it is.
        m_noticeShown = view.noticeSerial;
        NuvoToast::show(this, view.notice, std::nullopt, CompanionHistoryDetailState::kNoticeDuration, &m_clock);
    }
}

// Builds a fresh widget tree for each changed read and returns it without a parent, so the record
// view that asked for it has to take it over. Besides returning the tree, it repoints
// m_appealButton at the button inside it.
QWidget *CompanionHistoryDetailPage::dataView(const CompanionHistoryDetail &detail)
{
    const CompanionServiceHistory &segment = detail.history;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("companion-history-detail"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(6);
    column->addWidget(historyStatusBox(segment));

    auto *record = new CompanionPanel;
    record->setObjectName(QStringLiteral("companion-history-record"));
    record->addView(companionBenefitText(segment.productTitle, 16, 600, CompanionStyle::standard().cardTitle.color,
        QStringLiteral("companion-history-title")));
    record->addView(new CompanionRecordField(QStringLiteral("服务记录编号"), segment.id));
    record->addView(new CompanionRecordField(QStringLiteral("关联预约编号"), segment.bookingId));
    if (!detail.locationName.isEmpty())
        record->addView(new CompanionRecordField(QStringLiteral("原服务地点"), detail.locationName));
    record->addView(new CompanionRecordField(QStringLiteral("本段约定时间"), historySpan(segment)));
    record->addView(historyNote(QStringLiteral("这份记录不会提供用户后续的新行程、联系人或新服务人员资料。")));
    column->addWidget(record);

    auto *actual = new CompanionPanel;
    actual->setObjectName(QStringLiteral("companion-history-actual"));
    actual->addView(companionSectionTitle(QStringLiteral("实际履约记录")));
    // A missing time gets a sentence in its place instead of an empty field. Start and end are
    // tested separately, so a service under way shows its start time beside the "no end yet" text.
    actual->addView(new CompanionRecordField(QStringLiteral("实际开始"),
        detail.serviceStartedAt ? companionTime(detail.serviceStartedAt) : QStringLiteral("尚无开始服务记录")));
    actual->addView(new CompanionRecordField(QStringLiteral("本段实际结束"),
        detail.serviceEndedAt ? companionTime(detail.serviceEndedAt) : QStringLiteral("尚无结束服务记录")));
    // Depends on the start alone: a record without a start gets the note, one that has started but
    // not ended does not.
    if (!detail.serviceStartedAt)
        actual->addView(historyNote(QStringLiteral("存在预约或占位记录，不代表已开始提供服务。")));
    column->addWidget(actual);

    auto *pay = new CompanionPanel;
    pay->setObjectName(QStringLiteral("companion-history-pay"));
    pay->addView(companionSectionTitle(QStringLiteral("本段约定报酬")));
    pay->addView(new CompanionBenefitAmount(companionMoney(segment.providerIncomeMinor), 28, CompanionStyle::standard().accent));
    pay->addView(historyNote(QStringLiteral("此金额不代表已经到账。实际结算、冻结或调整请查看收入明细。")));
    auto *income = historyButton(QStringLiteral("查看我的收入明细"), QStringLiteral("companion-history-income"),
        NuvoButtonKind::Outlined);
    connect(income, &QPushButton::clicked, this, [this] { push(QStringLiteral("/companion/benefits?tab=income")); });
    // Added through the panel's layout so that an alignment can be given; left-aligned, the button
    // keeps its natural width instead of stretching across the panel.
    pay->column()->addWidget(income, 0, Qt::AlignLeft);
    column->addWidget(pay);

    column->addWidget(appealsPanel(detail));
    // A QPointer clears itself only when its object is destroyed, so the previous record's button
    // could still be referenced here. The reset makes sure that a record without the right to
    // appeal leaves no button behind for render() to toggle.
    m_appealButton = nullptr;
    if (detail.canAppeal()) {
        auto *appealButton = historyButton(QStringLiteral("本段服务与结算申诉"), QStringLiteral("companion-history-appeal"),
            NuvoButtonKind::Filled);
        // render() updates the enabled flag before it calls show(), so a button created during
        // that show() has missed the update and must read the running flag itself.
        appealButton->setEnabled(!m_state->state().commandRunning);
        connect(appealButton, &QPushButton::clicked, this, [this] { appeal(); });
        m_appealButton = appealButton;
        column->addSpacing(10);
        column->addWidget(appealButton);
    }
    // Takes up the spare height, so a short record stays at the top of a tall window.
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("companion-history-detail-scroll"));
    // The content follows the viewport's width, which lets long texts wrap; with the horizontal
    // bar switched off, anything wider would be cut off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of the content, so deleting the returned widget deletes the
    // whole record.
    scroll->setWidget(content);
    return scroll;
}

// Lists the segment's appeals in the order they are stored, one box each, or a single note when
// there are none. The panel is part of the record and is rebuilt with it, so a changed appeal
// appears after the next read that differs.
QWidget *CompanionHistoryDetailPage::appealsPanel(const CompanionHistoryDetail &detail)
{
    const CompanionStyle &style = CompanionStyle::standard();
    const CompanionServiceHistory &segment = detail.history;
    auto *panel = new CompanionPanel;
    panel->setObjectName(QStringLiteral("companion-history-appeals"));
    panel->addView(companionSectionTitle(QStringLiteral("本段申诉与处理")));
    if (segment.appeals.isEmpty())
        panel->addView(historyNote(QStringLiteral("暂无本段申诉记录")));
    for (const CompanionServiceAppeal &appeal : segment.appeals) {
        auto *box = new QFrame;
        box->setObjectName(QStringLiteral("companion-history-appeal-box"));
        // All boxes share one object name so that the same style rule fits them; the property is
        // what tells one appeal's box from another.
        box->setProperty("appealId", appeal.id);
        box->setStyleSheet(QStringLiteral("#companion-history-appeal-box { background: %1; border-radius: 12px; }")
                               .arg(style.pageBackground.name()));
        // One column: side by side, the wrapped reason would lose its last lines to the button's row.
        auto *texts = new QVBoxLayout(box);
        texts->setContentsMargins(12, 12, 12, 8);
        texts->setSpacing(6);
        auto *heading = new QHBoxLayout;
        heading->setSpacing(8);
        heading->addWidget(companionBenefitText(QStringLiteral("申诉 ") + appeal.id, 14, 600, style.cardTitle.color), 1);
        heading->addWidget(new CompanionBadge(companionHistoryAppealStatus(appeal.status)), 0, Qt::AlignTop);
        texts->addLayout(heading);
        texts->addWidget(companionBenefitText(appeal.reason, 13, 400, style.cardTitle.color,
            QStringLiteral("companion-history-appeal-reason")));
        // The divider belongs to the resolution, so an appeal without an answer ends after its
        // reason.
        if (!appeal.resolution.isEmpty()) {
            texts->addWidget(historyDivider());
            texts->addWidget(companionBenefitText(appeal.resolution, 13, 400, style.accent,
                QStringLiteral("companion-history-appeal-resolution")));
        }
        auto *open = historyButton(QStringLiteral("查看申诉详情"), QStringLiteral("history-appeal-") + appeal.id,
            NuvoButtonKind::Text);
        // The path is worked out now and captured by value, since `appeal` and `segment` refer
        // into data that may be gone when the button is clicked. It needs both the booking's id
        // and the appeal's.
        const QString location = AppRoutes::companionDisputeDetailPath(segment.bookingId, appeal.id);
        connect(open, &QPushButton::clicked, this, [this, location] { push(location); });
        texts->addWidget(open, 0, Qt::AlignRight);
        panel->addView(box);
    }
    if (detail.hasOpenAppeal())
        panel->addView(historyNote(QStringLiteral("本段已有待处理申诉，可刷新查看处理结果。")));
    return panel;
}

// Does nothing once the navigation is gone. The push runs detached, and its result is not used.
void CompanionHistoryDetailPage::push(const QString &location)
{
    if (!m_navigation)
        return;
    fireAndForget(GuardedNavigation::pushGuarded(m_navigation->navigatorOf(this), location));
}

// Asks for a reason in a guarded modal and hands it to the state. Nothing is returned to the click
// handler; changes in the command status or notice reach the page through its subscription.
void CompanionHistoryDetailPage::appeal()
{
    if (!m_navigation)
        return;
    QPointer<CompanionHistoryDetailPage> self(this);
    QPointer<RouteNavigator> navigator = m_navigation->navigatorOf(this);
    // The lambda captures nothing and takes both pointers as parameters, because parameters are
    // kept in the coroutine's frame. Captures would live in the temporary closure, which is
    // destroyed at the end of this statement while the coroutine may still be suspended.
    fireAndForget([](QPointer<CompanionHistoryDetailPage> self, QPointer<RouteNavigator> navigator) -> QCoro::Task<void> {
        auto show = [self]() -> QCoro::Task<std::optional<QString>> {
            // The page may have been destroyed before the guard calls this, and the dialog needs
            // it as its parent.
            if (!self)
                co_return std::nullopt;
            CompanionTextDialogOptions options;
            options.label = QStringLiteral("请说明与本人本段服务或结算相关的问题");
            // The limit comes from the state class, so the dialog has no separate number to keep
            // in step.
            options.maxLength = CompanionHistoryDetailState::kReasonLimit;
            auto asking = companionTextDialog(self, QStringLiteral("本段服务与结算申诉"), std::move(options));
            co_return co_await std::move(asking);
        };
        auto asking = GuardedNavigation::runGuardedModal(std::move(navigator), std::move(show));
        // The two layers of optional have different sources: the outer one is the guard's and is
        // empty when the modal gave no result, the inner one is the dialog's and is empty when no
        // text was returned. An empty string still counts as a reason here and is passed on to the
        // state.
        const std::optional<std::optional<QString>> reason = co_await std::move(asking);
        // The page can be destroyed while the dialog is open, so `self` has to be tested again
        // before m_state is reached through it.
        if (!self || !reason || !*reason)
            co_return;
        auto appealing = self->m_state->appeal(**reason);
        (void)co_await std::move(appealing);
    }(self, navigator));
}
