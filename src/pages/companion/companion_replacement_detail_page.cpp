/*
 * Shows one offer to replace a service person and lets the user act on it. The state publishes a
 * view, render() rebuilds the record when its read changed, and actionsView() adds a button for
 * each supported action the offer allows. A button starts a coroutine that runs its dialog as a
 * guarded modal and, for a decision or a handover, then sends the command to the state. The page
 * can be destroyed during each wait, so the coroutines hold it weakly and check it again before
 * using it.
 */
#include "pages/companion/companion_replacement_detail_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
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
#include "constants/theme/nuvo_theme.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/companion/companion_replacement_detail_state.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Sides of the square icons in logical pixels; the pixmaps are scaled up by the device pixel ratio
// when they are made.
constexpr int kReplacementStatusIconSize = 48;
constexpr int kReplacementRowIconSize = 20;
constexpr int kReplacementDialogButtonHeight = 44;

QWidget *replacementNote(const QString &text, const QColor &color, const QString &key = {})
{
    return companionBenefitText(text, 13, 400, color, key);
}

// The key becomes the object name by which the button can be found. The click handler and the
// enabled state are left to the caller, here actionsView().
QPushButton *replacementButton(const QString &text, const QString &key, NuvoButtonKind kind)
{
    auto *button = new QPushButton(text);
    button->setObjectName(key);
    NuvoTheme::setButtonKind(button, kind);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Puts the start and the end on two lines of a single field value.
QString replacementSpan(const CompanionReplacement &offer)
{
    return companionTime(offer.startAt) + QStringLiteral("\n至 ") + companionTime(offer.endAt);
}

QWidget *replacementStatusCard(const CompanionReplacement &offer)
{
    const CompanionStyle &style = CompanionStyle::standard();
    auto *card = new CompanionPanel;
    card->setObjectName(QStringLiteral("companion-replacement-status"));
    auto *icon = new NuvoLabel;
    icon->setObjectName(QStringLiteral("companion-replacement-status-icon"));
    // Only "committed" gets the check mark; each other status, finished or not, shows the swap
    // arrows.
    const NuvoIconShape shape = offer.status == u"committed" ? NuvoIconShape::CheckCircle : NuvoIconShape::Swap;
    // Keeps the shape readable on the label, since it cannot be told from the finished pixmap.
    icon->setProperty("iconShape", static_cast<int>(shape));
    // Drawn for the label's pixel ratio so that it stays sharp: at a ratio of 2 the 48 logical
    // pixels become 96 device pixels.
    icon->setPixmap(NuvoIcons::icon(shape, style.accent, kReplacementStatusIconSize)
                        .pixmap(QSize(kReplacementStatusIconSize, kReplacementStatusIconSize), icon->devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    card->addView(icon);
    // static_cast does no check at run time, so companionBenefitText() must go on making a
    // NuvoLabel. The cast is needed only to reach setAlignment().
    auto *label = static_cast<NuvoLabel *>(companionBenefitText(companionReplacementStatus(offer.status),
        style.sectionTitle.pixelSize(), 600, style.sectionTitle.color, QStringLiteral("companion-replacement-status-label")));
    label->setAlignment(Qt::AlignCenter);
    card->addView(label);
    auto *explanation = static_cast<NuvoLabel *>(companionBenefitText(companionReplacementExplanation(offer), 13, 400,
        style.cardLine.color, QStringLiteral("companion-replacement-explanation")));
    explanation->setAlignment(Qt::AlignCenter);
    card->addView(explanation);
    return card;
}

// An icon, the caption and the state: a green check and "已确认", else an empty grey circle and "待确认" or
// "待同步".
QWidget *replacementConfirmation(const QString &caption, CompanionReplacementFlag flag, const QString &key)
{
    const CompanionStyle &style = CompanionStyle::standard();
    auto *row = new QWidget;
    row->setObjectName(key);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    // Only an explicit yes turns the row green. A no and an unknown flag look the same but for the
    // text chosen below.
    const bool yes = flag == CompanionReplacementFlag::yes;
    const QColor color = yes ? style.accent : style.grey;
    auto *icon = new NuvoLabel;
    icon->setPixmap(NuvoIcons::icon(yes ? NuvoIconShape::CheckCircle : NuvoIconShape::RadioCircle, color, kReplacementRowIconSize)
                        .pixmap(QSize(kReplacementRowIconSize, kReplacementRowIconSize), icon->devicePixelRatioF()));
    line->addWidget(icon, 0, Qt::AlignVCenter);
    line->addWidget(companionBenefitText(caption, 14, 400, style.cardTitle.color), 1);
    // The last branch takes whatever is neither yes nor no, so an answer that is not known is not
    // shown as one still being waited for.
    const QString state = yes ? QStringLiteral("已确认")
        : flag == CompanionReplacementFlag::no ? QStringLiteral("待确认")
                                                : QStringLiteral("待同步");
    // The "-state" suffix gives the text a name of its own beside the row, such as
    // "companion-replacement-buyer-confirmation-state".
    line->addWidget(companionBenefitText(state, 14, 500, color, key + QStringLiteral("-state")), 0, Qt::AlignVCenter);
    return row;
}

} // namespace

CompanionReplacementDetailPage::CompanionReplacementDetailPage(
    std::unique_ptr<CompanionReplacementDetailState> state, QPointer<PageNavigation> navigation, Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_navigation(std::move(navigation))
    , m_clock(clock)
    , m_state(std::move(state))
{
    setObjectName(QStringLiteral("companion-replacement-detail-page"));
    m_record = new CompanionRecordAsync;
    // Retry calls refresh() on the state, while the frame's refresh below awaits pullRefresh(), so
    // the two take different paths.
    connect(m_record, &CompanionRecordAsync::retryRequested, this, [this] { m_state->refresh(); });

    QToolButton *refresh = companionRefreshButton(QStringLiteral("刷新替换详情"), QStringLiteral("companion-replacement-detail-refresh"));

    CompanionScaffoldOptions frame;
    frame.title = QStringLiteral("替换详情");
    frame.body = m_record;
    frame.actions = { refresh };
    frame.showsCommandError = true;
    frame.key = QStringLiteral("companion-replacement-detail-scaffold");
    frame.refresh = [this] { fireAndForget(m_state->pullRefresh()); };
    frame.refreshButton = refresh;
    // Copied from the member, because the constructor's parameter was already moved from in the
    // initializer list.
    frame.navigation = m_navigation;
    m_scaffold = new CompanionScaffold(std::move(frame));
    connect(m_scaffold, &CompanionScaffold::dismissRequested, this, [this] { m_state->dismissError(); });
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_scaffold);

    m_state->subscribe(this, [this](const CompanionReplacementDetailView &) { render(); });
    // Draws the state as it stands now, so the page does not depend on a first notification to get
    // its content.
    render();
}

CompanionReplacementDetailPage::~CompanionReplacementDetailPage() = default;

// Runs for every notification, so each part guards itself: buttons follow the command, the record
// follows its read, and the toast follows its serial.
void CompanionReplacementDetailPage::render()
{
    const CompanionReplacementDetailView &view = m_state->state();
    m_scaffold->setCommandState(view.commandRunning, view.commandFailure);
    // Works on the buttons already on screen. If the record is rebuilt further down, actionsView()
    // replaces this list and sets the enabled state of the new buttons itself.
    for (const auto &[button, usable] : std::as_const(m_actions)) {
        if (button)
            button->setEnabled(usable && !view.commandRunning);
    }
    // The record is built again only when its read changed, not for every move of the command runner.
    if (!m_detailShown || !(m_shownDetail == view.detail)) {
        // The flag covers the first render, when the stored value could equal the new one although
        // nothing has been built yet.
        m_detailShown = true;
        m_shownDetail = view.detail;
        m_record->show(view.detail, [this](const CompanionReplacement &offer) { return dataView(offer); });
    }
    // The serial tells notices apart, so the same text can be shown twice, while further renders
    // with an unchanged serial do not repeat the toast. An empty notice is skipped without
    // recording its serial.
    if (view.noticeSerial != m_noticeShown && !view.notice.isEmpty()) {
        m_noticeShown = view.noticeSerial;
        NuvoToast::show(this, view.notice, std::nullopt, CompanionReplacementDetailState::kNoticeDuration, &m_clock);
    }
}

// Builds the whole scrolling content for one offer. Parts without data are left out rather than
// shown empty, and the column ends with the buttons from actionsView().
QWidget *CompanionReplacementDetailPage::dataView(const CompanionReplacement &offer)
{
    const CompanionStyle &style = CompanionStyle::standard();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("companion-replacement-detail"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(6);
    column->addWidget(replacementStatusCard(offer));

    auto *record = new CompanionPanel;
    record->setObjectName(QStringLiteral("companion-replacement-record"));
    // An offer without a product title still gets a heading, through the general caption.
    record->addView(companionBenefitText(offer.productTitle.isEmpty() ? QStringLiteral("服务人员替换") : offer.productTitle,
        16, 600, style.cardTitle.color, QStringLiteral("companion-replacement-title")));
    record->addView(new CompanionRecordField(QStringLiteral("替换记录编号"), offer.id));
    record->addView(new CompanionRecordField(QStringLiteral("关联预约编号"), offer.bookingId));
    if (!offer.locationName.isEmpty())
        record->addView(new CompanionRecordField(QStringLiteral("服务地点"), offer.locationName));
    record->addView(new CompanionRecordField(QStringLiteral("拟承接服务时间"), replacementSpan(offer)));
    // The row depends on the adults alone: 2 adults and 0 children give "2位成人 · 0位儿童", and with 0
    // adults there is no row.
    if (offer.adults > 0)
        record->addView(new CompanionRecordField(QStringLiteral("服务人数"),
            QString::number(offer.adults) + QStringLiteral("位成人 · ") + QString::number(offer.children)
                + QStringLiteral("位儿童")));
    column->addWidget(record);

    auto *people = new CompanionPanel;
    people->setObjectName(QStringLiteral("companion-replacement-people"));
    people->addView(companionSectionTitle(QStringLiteral("人员与确认进度")));
    if (!offer.oldProviderName.isEmpty())
        people->addView(new CompanionRecordField(QStringLiteral("原服务人员"), offer.oldProviderName));
    // The new person's row stays even without a name, showing "待确认", while the row of the previous
    // person is dropped when the name is empty.
    people->addView(new CompanionRecordField(QStringLiteral("新服务人员"),
        offer.providerName.isEmpty() ? QStringLiteral("待确认") : offer.providerName));
    people->addView(replacementConfirmation(
        QStringLiteral("购买人确认"), offer.buyerAccepted, QStringLiteral("companion-replacement-buyer-confirmation")));
    people->addView(replacementConfirmation(
        QStringLiteral("新人员确认"), offer.providerAccepted, QStringLiteral("companion-replacement-provider-confirmation")));
    const bool ready = offer.status == u"ready";
    // The same expiry time has two meanings: for "ready" it limits the handover on site, for
    // "pending" the confirmation of the plan. Other statuses show no expiry, even if the offer
    // carries one.
    if (offer.expiresAt && (ready || offer.status == u"pending"))
        people->addView(new CompanionRecordField(
            ready ? QStringLiteral("现场交接有效至") : QStringLiteral("方案确认有效至"), companionTime(offer.expiresAt)));
    if (ready)
        people->addView(replacementNote(
            QStringLiteral("到约定交接时间后请刷新状态，在新人员到场后核验交接码；提前确认方案不会结束当前服务。"), style.accent,
            QStringLiteral("companion-replacement-handover-note")));
    column->addWidget(people);

    // Tests whether an amount is present, not how large it is, so a present amount of 0 still gets
    // its panel.
    if (offer.newProviderIncomeMinor) {
        auto *pay = new CompanionPanel;
        pay->setObjectName(QStringLiteral("companion-replacement-pay"));
        pay->addView(companionSectionTitle(QStringLiteral("本次承接报酬")));
        pay->addView(new CompanionBenefitAmount(companionMoney(*offer.newProviderIncomeMinor), 28, style.accent));
        pay->addView(replacementNote(
            QStringLiteral("仅展示本次由你承接服务的约定报酬，实际到账以收入流水和售后结果为准。"), style.cardLine.color));
        column->addWidget(pay);
    }
    if (!offer.rules.isEmpty()) {
        auto *rules = new CompanionPanel;
        rules->setObjectName(QStringLiteral("companion-replacement-rules"));
        rules->addView(companionSectionTitle(QStringLiteral("本次服务约定")));
        rules->addView(replacementNote(offer.rules, style.cardTitle.color, QStringLiteral("companion-replacement-rules-text")));
        column->addWidget(rules);
    }
    column->addSpacing(10);
    // Called while the record is being built, so m_actions is filled again together with the
    // buttons it points to.
    column->addWidget(actionsView(offer));
    // Takes up spare height below the buttons, so a short record stays at the top instead of being
    // spread out.
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("companion-replacement-detail-scroll"));
    // The content follows the width of the viewport. With the horizontal bar turned off, whatever
    // is too wide would be cut, so the texts have to wrap.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

// Shows a button for each supported action the offer allows. Each handler captures the offer by
// value, so a click acts on the offer that was on screen when the button was made.
QWidget *CompanionReplacementDetailPage::actionsView(const CompanionReplacement &offer)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("companion-replacement-actions"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Drops the entries of the previous record; they would otherwise also keep the "no actions"
    // text below from appearing.
    m_actions.clear();
    // A record can be rebuilt while a command is running. render() has already passed its enabling
    // loop by then, so new buttons must take the running state from here.
    const bool running = m_state->state().commandRunning;
    auto add = [this, column, running](QPushButton *button, bool usable, std::function<void()> run) {
        button->setEnabled(usable && !running);
        connect(button, &QPushButton::clicked, this, std::move(run));
        // usable is stored next to the button so that render() can restore it after a command: a
        // button that was unusable from the start stays off when the command ends.
        m_actions.append({ QPointer<QPushButton>(button), usable });
        column->addWidget(button);
    };
    // The code is tied to a booking version. Without one the button is shown but stays disabled.
    if (offer.allows(QStringLiteral("handover_code")))
        add(replacementButton(QStringLiteral("出示现场交接码"), QStringLiteral("companion-replacement-handover-code"),
                NuvoButtonKind::Outlined),
            offer.bookingVersion.has_value(), [this, offer] { showHandoverCode(offer); });
    if (offer.allows(QStringLiteral("handover")))
        add(replacementButton(QStringLiteral("验证并接续服务"), QStringLiteral("companion-replacement-handover"),
                NuvoButtonKind::Filled),
            true, [this, offer] { handover(offer); });
    if (offer.allows(CompanionReplacementDetailState::kAccept))
        add(replacementButton(QStringLiteral("接受人员替换"), QStringLiteral("companion-replacement-accept"),
                NuvoButtonKind::Filled),
            true, [this, offer] { decide(offer, CompanionReplacementDetailState::kAccept); });
    // Rejecting and withdrawing are the same decision for the state. Only the wording differs, and
    // "ready" selects the withdrawing text both here and in decide().
    if (offer.allows(CompanionReplacementDetailState::kReject))
        add(replacementButton(offer.status == u"ready" ? QStringLiteral("撤回人员替换") : QStringLiteral("拒绝人员替换"),
                QStringLiteral("companion-replacement-reject"), NuvoButtonKind::Outlined),
            true, [this, offer] { decide(offer, CompanionReplacementDetailState::kReject); });
    // Counts buttons, not usable ones: a lone disabled button for the code is enough to keep this
    // text away.
    if (m_actions.isEmpty()) {
        auto *none = static_cast<NuvoLabel *>(companionBenefitText(QStringLiteral("当前记录暂无可操作事项，可刷新查看最新进度。"),
            12, 400, CompanionStyle::standard().cardLine.color, QStringLiteral("companion-replacement-no-actions")));
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
    }
    return box;
}

// Asks for confirmation and sends the decision only after a clear yes. Any decision other than
// kAccept is worded as a refusal or, for a "ready" offer, as a withdrawal.
void CompanionReplacementDetailPage::decide(const CompanionReplacement &offer, const QString &decision)
{
    // Without navigation no guarded modal can be opened, so the tap has no effect; nothing is sent
    // unasked.
    if (!m_navigation)
        return;
    const bool accept = decision == CompanionReplacementDetailState::kAccept;
    const bool withdraw = !accept && offer.status == u"ready";
    const QString title = accept ? QStringLiteral("确认接受人员替换？")
        : withdraw               ? QStringLiteral("确认撤回人员替换？")
                                 : QStringLiteral("确认拒绝人员替换？");
    const QString message = accept
        ? QStringLiteral("请确认新人员、服务时段与本次约定。服务已开始时仍需现场交接，不会仅因接受方案就切换人员。")
        : QStringLiteral("本次替换将结束确认流程，尚未承接的时段占位会释放。");
    const QString confirm = accept ? QStringLiteral("确认接受")
        : withdraw                 ? QStringLiteral("确认撤回")
                                   : QStringLiteral("确认拒绝");
    QPointer<CompanionReplacementDetailPage> self(this);
    QPointer<RouteNavigator> navigator = m_navigation->navigatorOf(this);
    // The lambda captures nothing and takes everything as parameters. Parameters are copied into
    // the coroutine's frame, whereas captures live in the lambda object, which is gone after this
    // statement while the coroutine is still waiting.
    fireAndForget([](QPointer<CompanionReplacementDetailPage> self, QPointer<RouteNavigator> navigator,
                      CompanionReplacement offer, QString decision, QString title, QString message,
                      QString confirm) -> QCoro::Task<void> {
        auto asking = GuardedNavigation::runGuardedModal(navigator, [self, title, message, confirm]() -> QCoro::Task<bool> {
            // The modal may start after the page has gone, and the dialog needs the page as its
            // parent.
            if (!self)
                co_return false;
            auto *dialog = new NuvoAlertDialog(self);
            dialog->setObjectName(QStringLiteral("companion-replacement-decide-dialog"));
            dialog->setTitle(title);
            dialog->setMessage(message);
            dialog->setInlineActions(true);
            dialog->addAction(QStringLiteral("返回"), NuvoAlertDialog::kCancelled);
            dialog->addAction(confirm, NuvoAlertDialog::kConfirmed)->setMinimumHeight(kReplacementDialogButtonHeight);
            auto choosing = dialog->choose();
            const std::optional<int> choice = co_await std::move(choosing);
            // choose() can come back empty; an empty optional is not equal to kConfirmed, so this
            // counts as a no.
            co_return choice == NuvoAlertDialog::kConfirmed;
        });
        const std::optional<bool> yes = co_await std::move(asking);
        // Checked again after the wait, as the page may have been destroyed while the dialog was
        // open. An empty result from the guard is treated like a refusal.
        if (!self || !yes || !*yes)
            co_return;
        // Both arguments are the coroutine's own copies and are not used afterwards, so they can
        // be moved. The result is dropped here; render() shows the failure or notice that the
        // state publishes.
        auto deciding = self->m_state->decide(std::move(offer), std::move(decision));
        (void)co_await std::move(deciding);
    }(self, navigator, offer, decision, title, message, confirm));
}

// Asks for the code shown by the user on site and passes it with the offer to the state. As in
// decide(), the dialog is the guarded part and the command is sent after it has closed.
void CompanionReplacementDetailPage::handover(const CompanionReplacement &offer)
{
    if (!m_navigation)
        return;
    QPointer<CompanionReplacementDetailPage> self(this);
    QPointer<RouteNavigator> navigator = m_navigation->navigatorOf(this);
    fireAndForget([](QPointer<CompanionReplacementDetailPage> self, QPointer<RouteNavigator> navigator,
                      CompanionReplacement offer) -> QCoro::Task<void> {
        auto show = [self]() -> QCoro::Task<std::optional<QString>> {
            if (!self)
                co_return std::nullopt;
            CompanionTextDialogOptions options;
            options.label = QStringLiteral("现场用户出示的交接码");
            // Limits the input to six characters at most. A shorter text is not refused at this
            // point.
            options.maxLength = 6;
            options.numeric = true;
            auto asking = companionTextDialog(self, QStringLiteral("确认到场并接续服务"), std::move(options));
            co_return co_await std::move(asking);
        };
        auto asking = GuardedNavigation::runGuardedModal(std::move(navigator), std::move(show));
        // Two layers of optional: the outer one is empty when the guard gives no result, the inner
        // one when the dialog gives no code or the page was gone. Both end the handover without a
        // command, and only then is **code read.
        const std::optional<std::optional<QString>> code = co_await std::move(asking);
        if (!self || !code || !*code)
            co_return;
        auto handing = self->m_state->handover(std::move(offer), **code);
        (void)co_await std::move(handing);
    }(self, navigator, offer));
}

// Fetches the code and shows it in a dialog with a single button. Nothing is sent after closing,
// since the handover itself is done through handover().
void CompanionReplacementDetailPage::showHandoverCode(const CompanionReplacement &offer)
{
    if (!m_navigation)
        return;
    QPointer<CompanionReplacementDetailPage> self(this);
    QPointer<RouteNavigator> navigator = m_navigation->navigatorOf(this);
    // The request and the dialog are one guarded modal: nothing else opens meanwhile.
    auto show = [self, offer]() -> QCoro::Task<bool> {
        // Tested here and again after the request, because each is a point where the page may
        // already have been destroyed.
        if (!self)
            co_return false;
        auto asking = self->m_state->handoverCode(offer);
        const std::optional<CompanionCode> code = co_await std::move(asking);
        // No code means no dialog: the modal ends at once and the user can try again.
        if (!self || !code)
            co_return false;
        const CompanionStyle &style = CompanionStyle::standard();
        // The body has no parent until setContentWidget() below. There is no wait between the two,
        // so the coroutine cannot stop with the body left unowned.
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto *digits = static_cast<NuvoLabel *>(
            companionBenefitText(code->code, 34, 700, style.cardTitle.color, QStringLiteral("companion-replacement-code")));
        digits->setAlignment(Qt::AlignCenter);
        // Lets the code be selected and copied with the mouse or the keyboard.
        digits->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        column->addWidget(digits);
        column->addWidget(replacementNote(QStringLiteral("有效至 ") + companionTime(code->expiresAt), style.cardLine.color,
            QStringLiteral("companion-replacement-code-expiry")));
        column->addWidget(replacementNote(
            QStringLiteral("仅在新服务人员已到场，并确认由其接续服务后出示。交接完成后原人员结束本段服务。"), style.cardLine.color));
        auto *dialog = new NuvoAlertDialog(self);
        dialog->setObjectName(QStringLiteral("companion-replacement-code-dialog"));
        dialog->setTitle(QStringLiteral("现场交接码"));
        dialog->setContentWidget(body);
        dialog->addAction(QStringLiteral("关闭"), NuvoAlertDialog::kConfirmed);
        auto choosing = dialog->choose();
        (void)co_await std::move(choosing);
        // The value only fits the type the guarded modal expects; the coroutine below throws it
        // away.
        co_return true;
    };
    // show is moved into the coroutine as a parameter, because the local variable ends with this
    // method while the modal may still be running. The navigator travels the same way, as a weak
    // pointer.
    fireAndForget([](QPointer<RouteNavigator> navigator, std::function<QCoro::Task<bool>()> show) -> QCoro::Task<void> {
        auto running = GuardedNavigation::runGuardedModal(std::move(navigator), std::move(show));
        (void)co_await std::move(running);
    }(navigator, std::move(show)));
}
