/*
 * Builds the account and security screen from the view model's state and runs the actions its rows
 * and buttons start. The constructor sets up the scaffold, then subscribes, and render() swaps in
 * a freshly built content widget for each state it receives. Row taps either go to the view model,
 * push a route, or start a coroutine that waits for a screen, sheet or dialog and then acts on its
 * answer. Those coroutines hold the page through a QPointer, because it can be destroyed while
 * they wait. Signing out and an accepted cancellation both finish by going to the login route.
 */
#include "pages/mine/account_security_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_toast.h"
#include "components/mine/mine_style.h"
#include "components/mine/mine_choice_sheet.h"
#include "components/mine/mine_detail_scaffold.h"
#include "components/mine/mine_setting_row.h"
#include "components/mine/mine_status_badge.h"
#include "components/mine/profile_loading_state.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/legal/legal_routes.h"
#include "pages/mine/cancel_account_sheet.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/mine/account_security_view_model.h"
#include "viewmodels/mine/mine_profile_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Filled by position in buildContent(), so the order of the fields matters: title, value, trailing
// widget, tap handler, divider, key. An empty onTap stands for a row without a tap action.
struct SecurityRowContent {
    QString title;
    QString value;
    QWidget *trailing = nullptr;
    std::function<void()> onTap;
    bool divider = true;
    QString key;
};

// Returns the bare row when no divider is wanted, otherwise a wrapper holding the row and a
// hairline below it. Callers therefore get a plain QWidget and must not assume it is a
// MineSettingRow.
QWidget *accountSecurityRow(SecurityRowContent content)
{
    const MineStyle &style = MineStyle::standard();
    MineSettingRowOptions options;
    options.title = content.title;
    options.value = content.value;
    options.trailing = content.trailing;
    options.onTap = std::move(content.onTap);
    options.key = content.key;
    auto *row = new MineSettingRow(std::move(options));
    if (!content.divider)
        return row;
    auto *framed = new QWidget;
    auto *layout = new QVBoxLayout(framed);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(row);
    auto *line = new QWidget;
    line->setFixedHeight(1);
    // A plain QWidget paints its style sheet background dependably with this attribute; the
    // one-pixel line is nothing but background.
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(nuvoCssColor(style.hairline)));
    layout->addWidget(line);
    return framed;
}

// Stacks the rows without gaps between a top and a bottom hairline. Adding them to the layout
// makes the box their parent, so the list itself owns nothing afterwards.
QWidget *accountSecuritySection(const QList<QWidget *> &rows)
{
    const MineStyle &style = MineStyle::standard();
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("account-security-section"));
    box->setAttribute(Qt::WA_StyledBackground);
    // The object-name selector keeps the background and borders on the box. Bare declarations
    // would cascade to the child widgets and draw the hairlines around them too.
    box->setStyleSheet(QStringLiteral("#account-security-section { background: %1; border-top: 1px solid %2; "
                                      "border-bottom: 1px solid %2; }")
                           .arg(nuvoCssColor(style.surface), nuvoCssColor(style.hairline)));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QWidget *row : rows)
        layout->addWidget(row);
    return box;
}

// Lays out the trailing part of a row as text, then hint, then badge, although the hint comes
// first in the parameters. An empty text or hint adds no label, so no stray spacing appears; the
// badge is present in both cases and takes the brand colour when bound, the muted one otherwise.
QWidget *accountSecurityBadges(const QString &hint, const QString &text, const QString &badge, bool bound)
{
    const MineStyle &style = MineStyle::standard();
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (!text.isEmpty()) {
        auto *label = new NuvoLabel(text);
        label->setToolTip(nuvoPlainToolTip(text));
        label->setFont(style.account.caption.font);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.muted)));
        layout->addWidget(label);
    }
    if (!hint.isEmpty()) {
        auto *label = new NuvoLabel(hint);
        label->setFont(style.account.caption.font);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.muted)));
        layout->addWidget(label);
    }
    layout->addWidget(new MineStatusBadge(badge, bound ? style.brand : style.muted));
    return box;
}

} // namespace

// Takes over the view model but only refers to the container, which must outlive the page because
// cancelAccount() hands it to its sheet.
AccountSecurityPage::AccountSecurityPage(ProviderContainer &container,
    std::unique_ptr<AccountSecurityViewModel> viewModel, QPointer<PageNavigation> navigation, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_navigation(std::move(navigation))
    , m_viewModel(std::move(viewModel))
{
    auto *body = new QWidget;
    // render() puts its content into this layout, so it has to exist before the subscription at
    // the end of the constructor.
    m_host = new QVBoxLayout(body);
    m_host->setContentsMargins(0, 0, 0, 0);
    MineDetailScaffoldOptions options;
    options.title = QStringLiteral("账号与安全");
    options.body = body;
    options.key = QStringLiteral("account-security-page");
    m_scaffold = MineDetailScaffold::on(this, std::move(options));
    // The navigation is held through a QPointer and may already be gone when the back action runs,
    // hence the test at the time of the tap.
    m_scaffold->setBackAction([this] {
        if (m_navigation)
            m_navigation->leave(this);
    });
    // Subscribing comes last because render() uses m_host and builds widgets under the finished
    // scaffold.
    m_viewModel->subscribe(this, [this](const AccountSecurityState &state) { render(state); });
}

// Defaulted here and not in the header, because destroying the unique_ptr needs the complete view
// model type, which the header only forward-declares.
AccountSecurityPage::~AccountSecurityPage() = default;

// Shows a pending toast, then replaces the whole content instead of updating single rows.
void AccountSecurityPage::render(const AccountSecurityState &state)
{
    // The serial, not the text, tells a new toast from one already shown. With m_shownToast at 0,
    // a state with serial 1 shows its toast, a later state still at 1 shows nothing, and serial 2
    // shows again even if the text is the same.
    if (state.toastSerial != m_shownToast) {
        m_shownToast = state.toastSerial;
        NuvoToast::show(this, state.toast);
    }
    QWidget *next = buildContent(state);
    if (m_content) {
        m_host->removeWidget(m_content);
        m_content->hide();
        // The state change may come from a click on a widget inside the old content, so deletion
        // waits for the event loop; deleting at once could destroy the sender during its own
        // signal.
        m_content->deleteLater();
    }
    m_content = next;
    m_host->addWidget(m_content);
}

// Returns a new widget without a parent, which render() adopts by adding it to the host layout.
// Without a profile it is a loading or error view, otherwise the two sections and the buttons.
QWidget *AccountSecurityPage::buildContent(const AccountSecurityState &state)
{
    const MineStyle &style = MineStyle::standard();
    // Cleared first because the previous buttons go away with the old content. While the profile
    // is loading, both accessors therefore return null.
    m_logout = nullptr;
    m_cancel = nullptr;
    if (!state.profile.hasValue()) {
        // The error flag selects the failed form of the placeholder, and its retry signal goes
        // straight to the view model.
        auto *loading = new ProfileLoadingState(state.profile.hasError());
        connect(loading, &ProfileLoadingState::retryRequested, m_viewModel.get(), &AccountSecurityViewModel::retryProfile);
        return loading;
    }
    const MineProfile &profile = *state.profile.maybeValue();
    AccountSecurityViewModel *model = m_viewModel.get();
    QList<QWidget *> first;
    first.append(accountSecurityRow({ QStringLiteral("手机号"), {},
        accountSecurityBadges({}, MineProfileRules::maskPhone(profile.phone), QStringLiteral("已绑定"), true),
        [model] { model->tapPhone(); }, true, QStringLiteral("account-security-phone") }));
    for (const OutsideAccountRow &row : state.outsideAccounts()) {
        // The handler stays empty while the barrier is raised, and for an unbound account whose
        // binding is unavailable. A bound account remains tappable even if bindingUnavailable is
        // set, since row.bound alone satisfies the second condition.
        std::function<void()> tap;
        if (!state.barrierRaised && (row.bound || !row.bindingUnavailable))
            tap = [model, row] { model->tapOutsideAccount(row); };
        first.append(accountSecurityRow({ row.title, {},
            accountSecurityBadges(row.offersBinding() ? QStringLiteral("去绑定") : QString(), {},
                row.bound ? QStringLiteral("已绑定") : QStringLiteral("未绑定"), row.bound),
            tap, true, QStringLiteral("account-security-provider-") + row.key }));
    }
    // While the session is terminating, the password and device rows get no handler and both
    // buttons at the bottom are disabled, so none of them can start a second flow.
    const bool idle = !state.terminating;
    first.append(accountSecurityRow({ QStringLiteral("修改密码"), {}, nullptr,
        idle ? std::function<void()>([this] { fireAndForget(changePassword()); }) : std::function<void()>(), true,
        QStringLiteral("account-security-password") }));
    // The last row of a section goes without a divider, as the bottom border of the section
    // already closes it.
    first.append(accountSecurityRow({ QStringLiteral("登录设备管理"), {}, nullptr,
        idle ? std::function<void()>([this] { push(QStringLiteral("/mine/security/devices")); }) : std::function<void()>(),
        false, QStringLiteral("account-security-devices") }));

    QList<QWidget *> second;
    // Text and tappability both come from the state, so this row decides nothing itself;
    // selectPostVisibility() still checks that a current value exists.
    second.append(accountSecurityRow({ QStringLiteral("谁可以看我的动态"), state.visibilityText(), nullptr,
        state.visibilityTappable() ? std::function<void()>([this] { fireAndForget(selectPostVisibility()); })
                                   : std::function<void()>(),
        true, QStringLiteral("account-security-post-visibility") }));
    second.append(accountSecurityRow({ QStringLiteral("黑名单管理"), {}, nullptr,
        [this] { push(QStringLiteral("/mine/security/blocked-users")); }, true, QStringLiteral("account-security-blocklist") }));
    second.append(accountSecurityRow({ QStringLiteral("隐私协议"), {}, nullptr,
        [this] { fireAndForget(LegalRoutes::showLegalDocument(navigator(), LegalDocumentType::privacyAgreement)); },
        false, QStringLiteral("account-security-privacy") }));

    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, style.account.rowGap, 0, style.account.rowInset);
    layout->setSpacing(0);
    layout->addWidget(accountSecuritySection(first));
    auto *caption = new NuvoLabel(QStringLiteral("隐私设置"));
    caption->setFont(style.account.sectionLabel.font);
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.muted)));
    caption->setContentsMargins(style.account.rowInset, 0, style.account.rowInset, 0);
    caption->setFixedHeight(style.account.sectionLabelHeight);
    layout->addWidget(caption);
    layout->addWidget(accountSecuritySection(second));
    // Takes up the spare height, so the buttons sit at the bottom when the rows are shorter than
    // the viewport. This relies on setWidgetResizable(true) below, which stretches the column to
    // the viewport.
    layout->addStretch();
    m_logout = new QPushButton(state.terminating ? QStringLiteral("退出中…") : QStringLiteral("退出登录"));
    m_logout->setObjectName(QStringLiteral("account-security-logout"));
    NuvoTheme::setButtonKind(m_logout, NuvoButtonKind::Outlined);
    m_logout->setStyleSheet(QStringLiteral("QPushButton { color: %1; border-color: %1; }").arg(nuvoCssColor(style.danger)));
    m_logout->setEnabled(idle);
    connect(m_logout, &QPushButton::clicked, this, [this] { fireAndForget(logout()); });
    m_cancel = new QPushButton(QStringLiteral("注销账号"));
    m_cancel->setObjectName(QStringLiteral("account-security-cancel-account"));
    NuvoTheme::setButtonKind(m_cancel, NuvoButtonKind::Text);
    m_cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(nuvoCssColor(style.muted)));
    m_cancel->setEnabled(idle);
    connect(m_cancel, &QPushButton::clicked, this, [this] { fireAndForget(cancelAccount()); });
    auto *buttons = new QVBoxLayout;
    buttons->setContentsMargins(style.account.rowInset, style.account.rowInset, style.account.rowInset, 0);
    buttons->addWidget(m_logout);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    auto *scroll = new QScrollArea;
    scroll->setWidget(column);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    return scroll;
}

// For routes whose result doesn't matter. changePassword() awaits its push itself because it needs
// the answer.
void AccountSecurityPage::push(const QString &location)
{
    fireAndForget(GuardedNavigation::pushGuarded(navigator(), location));
}

// Waits until the pushed password screen closes and confirms success on this page.
QCoro::Task<void> AccountSecurityPage::changePassword()
{
    const QPointer<AccountSecurityPage> self(this);
    auto pushing = GuardedNavigation::pushGuarded(navigator(), QStringLiteral("/mine/security/password"));
    const QVariant result = co_await std::move(pushing);
    // Closing without a result leaves an invalid QVariant, which converts to false, so only an
    // explicit true shows the toast.
    if (self && result.toBool())
        NuvoToast::show(self, QStringLiteral("密码修改成功"), NuvoToastType::Success);
}

namespace {

// "谁可以看我的动态": the three choices by their API values, each row with a ring mark and a hairline under it.
MineChoiceSheetOptions postVisibilityChoices(PostVisibility initial)
{
    MineChoiceSheetOptions options;
    options.title = QStringLiteral("谁可以看我的动态");
    // The initial value uses the same API encoding as the choices below, so the sheet can match
    // the two; selectPostVisibility() converts the chosen string back.
    options.initial = PostVisibilities::apiValue(initial);
    for (const PostVisibility value : { PostVisibility::everyone, PostVisibility::friendsAndFollowers, PostVisibility::onlyMe })
        options.choices.append({ PostVisibilities::apiValue(value), PostVisibilities::label(value) });
    options.rowKeyPrefix = QStringLiteral("post-visibility-option-");
    options.sheetKey = QStringLiteral("post-visibility");
    options.rowHeight = MineStyle::standard().account.visibilityRowHeight;
    options.ruleUnderLast = true;
    options.ringMark = true;
    return options;
}

} // namespace

// Offers the choices with the current one preselected and saves the pick through the view model.
QCoro::Task<void> AccountSecurityPage::selectPostVisibility()
{
    // Copied before any wait, so the sheet opens with the value seen at the tap. Without a loaded
    // visibility there is nothing to preselect and the flow ends.
    const std::optional<PostVisibility> current = m_viewModel->state().visibility.maybeValue();
    if (!current)
        co_return;
    const QPointer<AccountSecurityPage> self(this);
    auto choosing = GuardedNavigation::runGuardedModal(
        navigator(), [self, current]() { return MineChoiceSheet::choose(self, postVisibilityChoices(*current)); });
    const auto chosen = co_await std::move(choosing);
    // The answer is nested in two levels that can each be empty, and either one means that nothing
    // was chosen. Both must be tested before the double dereference below.
    if (!self || !chosen || !*chosen)
        co_return;
    co_await self->m_viewModel->savePostVisibility(PostVisibilities::fromApiValue(**chosen));
}

// Asks for confirmation, lets the view model sign out, then goes to the login route.
QCoro::Task<void> AccountSecurityPage::logout()
{
    const QPointer<AccountSecurityPage> self(this);
    auto *dialog = new NuvoAlertDialog(this);
    dialog->setDestructive(true);
    dialog->setTitle(QStringLiteral("退出当前设备？"));
    dialog->setMessage(QStringLiteral("确认后需要重新登录当前账号。"));
    dialog->addAction(QStringLiteral("取消"), NuvoAlertDialog::kCancelled);
    dialog->addAction(QStringLiteral("确认退出"), NuvoAlertDialog::kConfirmed);
    const std::optional<int> answer = co_await dialog->choose();
    // An empty optional compares unequal to kConfirmed, so a dialog closed without an answer
    // counts as a cancel.
    if (!self || answer != NuvoAlertDialog::kConfirmed)
        co_return;
    co_await self->m_viewModel->logout();
    // The page is tested again because it may have been destroyed during the sign-out, and its
    // navigation can disappear separately.
    if (self && self->m_navigation)
        self->m_navigation->go(QStringLiteral("/login"));
}

QCoro::Task<void> AccountSecurityPage::cancelAccount()
{
    const QPointer<AccountSecurityPage> self(this);
    // Captured as a pointer so that the lambda doesn't need the page's this, which may be gone
    // later.
    ProviderContainer *container = &m_container;
    auto showing = GuardedNavigation::runGuardedModal(
        navigator(), [self, container]() { return CancelAccountSheet::ask(self, *container); });
    // Two nested levels may be empty and the innermost value is the yes or no itself, so the test
    // below unwraps them from the outside in.
    const auto accepted = co_await std::move(showing);
    // Only an accepted cancellation (not "取消", not a dismissal) ends the session here.
    if (!self || !accepted || !*accepted || !**accepted)
        co_return;
    co_await self->m_viewModel->endCancelledSession();
    if (self && self->m_navigation)
        self->m_navigation->go(QStringLiteral("/login"));
}

RouteNavigator *AccountSecurityPage::navigator() const
{
    // Looked up on each use and not stored. It is null once the navigation is gone, and callers
    // pass that on unchanged.
    return m_navigation ? m_navigation->navigatorOf(this) : nullptr;
}
