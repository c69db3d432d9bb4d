/*
 * Shows one chat group as a scrolling column of cards and turns its buttons into calls on the view
 * model. State flows one way: the view model publishes a state, render picks spinner, error or
 * content, and the scroll area then calls buildContent, which makes the cards anew from the
 * current state. The management section is the exception, living across those rebuilds until the
 * refresh value or the user's role changes. What the view models need from the screen, such as
 * toasts, navigation and confirmations, they reach through hooks, which must be installed before
 * start is called.
 */
#include "pages/messages/chat_group_detail_page.h"

#include "async/fire_and_forget.h"
#include "components/chat/chat_group_number_rows.h"
#include "components/common/async_body.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_centred_column.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_rebuilt_scroll_area.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/common/nuvo_toast.h"
#include "components/messages/chat_group_application_sheet.h"
#include "components/messages/chat_group_screen_style.h"
#include "components/messages/chat_group_screen_views.h"
#include "constants/routes/app_routes.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/messages/chat_group_management_section.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "stores/messages/user_display_name_context.h"
#include "utils/clock.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/messages/chat_group_detail_rules.h"
#include "viewmodels/messages/chat_group_detail_view_model.h"
#include "viewmodels/messages/chat_group_management_lists_view_model.h"

#include <QBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>

namespace {

// The key becomes the object name, by which a button can be found in the widget tree. An icon is
// tinted to suit the fill: onBadge on a filled button, ink on an outlined one.
QPushButton *detailButton(const QString &text, bool filled, const QString &key, QWidget *parent,
    std::optional<NuvoIconShape> icon = std::nullopt)
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    auto *button = new QPushButton(text, parent);
    button->setObjectName(key);
    NuvoTheme::setButtonKind(button, filled ? NuvoButtonKind::Filled : NuvoButtonKind::Outlined);
    button->setMinimumHeight(s.buttonHeight);
    button->setCursor(Qt::PointingHandCursor);
    if (icon) {
        const QColor ink = filled ? s.onBadge : s.ink;
        button->setIcon(NuvoIcons::icon(*icon, ink, s.iconSize));
        button->setIconSize(QSize(s.iconSize, s.iconSize));
    }
    return button;
}

// A label and its value on one line.
QWidget *statusRow(const QString &label, const QString &value, const QString &key, QWidget *parent)
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    auto *row = new QWidget(parent);
    row->setObjectName(key);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(chatGroupLabel(label, s.mutedText, row));
    line->addStretch(1);
    QLabel *shown = chatGroupLabel(value, s.body, row);
    // The value gets its own name derived from the row's, so the row chat_group_detail_role holds
    // the label chat_group_detail_role_value.
    shown->setObjectName(key + QStringLiteral("_value"));
    line->addWidget(shown);
    return row;
}

// The two recovery buttons side by side when there is room, else one above the other.
class RecoveryButtons final : public QWidget {
public:
    explicit RecoveryButtons(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
        setMaximumWidth(s.recoveryMaxWidth);
        m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(s.rowGap);
    }
    void add(QPushButton *button)
    {
        // Overrides the minimum height that detailButton set before. The equal stretch of 1 shares
        // the space evenly between the buttons.
        button->setMinimumHeight(ChatGroupScreenStyle::standard().recoveryButtonMinHeight);
        m_layout->addWidget(button, 1);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // Decides from the width actually granted, on each resize, so a narrowed window stacks the
        // buttons. With a threshold of 360, for instance, 360 stays side by side and 359 stacks
        // them.
        const bool wide = width() >= ChatGroupScreenStyle::standard().recoverySideBySideWidth;
        m_layout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        QWidget::resizeEvent(event);
    }

private:
    QBoxLayout *m_layout = nullptr;
};

// Asks whether to leave the group or, when pending, to withdraw the application. The pointers are
// taken by value so that the coroutine holds its own copies while the dialog is open; a vanished
// page or navigation counts as a no.
QCoro::Task<bool> confirmChatGroupLeave(QPointer<PageNavigation> navigation, QPointer<QWidget> page, bool pending)
{
    if (!navigation || !page)
        co_return false;
    auto shown = GuardedNavigation::runGuardedModal(navigation->navigatorOf(page), [page, pending] {
        auto *dialog = new NuvoAlertDialog(page);
        dialog->setObjectName(QStringLiteral("chat_group_leave_dialog"));
        dialog->setDestructive(true);
        dialog->setTitle(pending ? QStringLiteral("撤回申请") : QStringLiteral("退出社群"));
        dialog->setMessage(
            pending ? QStringLiteral("确定撤回这次入群申请吗？") : QStringLiteral("确定退出这个社群吗？"));
        dialog->addAction(QStringLiteral("取消"), NuvoAlertDialog::kCancelled)
            ->setObjectName(QStringLiteral("chat_group_leave_cancel"));
        dialog->addAction(QStringLiteral("确定"), NuvoAlertDialog::kConfirmed)
            ->setObjectName(QStringLiteral("chat_group_leave_confirm"));
        return dialog->choose();
    });
    // Two layers can be empty: the outer when the guard yields no result, the inner when the
    // dialog yields no choice. An empty inner value compares unequal to kConfirmed, so both cases,
    // like the cancel button, end in false.
    const std::optional<std::optional<int>> chosen = co_await std::move(shown);
    co_return chosen &&*chosen == NuvoAlertDialog::kConfirmed;
}

// Runs without the navigation guard of the leave dialog. The name is taken by value, because a
// reference to the caller's string could dangle once the coroutine is suspended.
QCoro::Task<bool> confirmChatGroupMemberRemoval(QPointer<QWidget> page, QString name)
{
    if (!page)
        co_return false;
    auto *dialog = new NuvoAlertDialog(page);
    dialog->setObjectName(QStringLiteral("chat_group_remove_member_dialog"));
    dialog->setDestructive(true);
    dialog->setTitle(QStringLiteral("移出成员"));
    dialog->setMessage(QStringLiteral("确定将「") + name + QStringLiteral("」移出社群吗？"));
    dialog->addAction(QStringLiteral("取消"), NuvoAlertDialog::kCancelled)
        ->setObjectName(QStringLiteral("chat_group_remove_member_cancel"));
    dialog->addAction(QStringLiteral("移出"), NuvoAlertDialog::kConfirmed)
        ->setObjectName(QStringLiteral("chat_group_remove_member_confirm"));
    auto choosing = dialog->choose();
    const std::optional<int> chosen = co_await std::move(choosing);
    co_return chosen &&*chosen == NuvoAlertDialog::kConfirmed;
}

} // namespace

// The order matters: the body and the scroll area must exist before the subscription, as render
// uses both, and hooks and subscription must be in place before start, so that the first load
// finds them.
ChatGroupDetailPage::ChatGroupDetailPage(
    ChatGroupDetailViewModel *viewModel, PageNavigation *navigation, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_navigation(navigation)
{
    setObjectName(QStringLiteral("chat_group_detail_page"));
    m_viewModel->setParent(this);
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    NuvoScreenFrameOptions frameOptions;
    frameOptions.title = QStringLiteral("社群详情");
    frameOptions.background = s.pageBackground;
    NuvoScreenFrame *screen = NuvoScreenFrame::on(this, std::move(frameOptions));
    screen->setNavigation(m_navigation);
    m_frame = screen;
    m_bar = screen->appBar();

    m_body = screen->asyncBody();
    m_body->setObjectName(QStringLiteral("chat_group_detail_body"));
    connect(m_body, &AsyncBody::retryRequested, m_viewModel, &ChatGroupDetailViewModel::reloadDetail);
    // Holds the builder instead of a finished widget: a scheduled rebuild calls buildContent,
    // which reads the view model's state at that time.
    m_scroll = new NuvoRebuiltScrollArea([this] { return buildContent(); });
    m_scroll->setObjectName(QStringLiteral("chat_group_detail_scroll"));
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // The hooks are handed to the view model and can be called after an awaited request or dialog,
    // so they test a guarded pointer rather than capture this.
    const QPointer<ChatGroupDetailPage> self(this);
    ChatGroupDetailViewModel::Hooks hooks;
    hooks.toast = [self](const QString &message, ToastKind kind) {
        if (self)
            NuvoToast::show(self, message, NuvoToast::typeFor(kind));
    };
    hooks.push = [self](QString location) {
        if (self)
            self->push(location);
    };
    hooks.replace = [self](QString location) {
        if (self && self->m_navigation)
            self->m_navigation->replace(location);
    };
    hooks.routeIsCurrent = [self] { return self && self->isOnTop(); };
    // Reads self before suspending. A lambda's captures live in the lambda object and not in the
    // coroutine frame, so a line added after the co_await could touch a destroyed capture unless
    // the hook is still held.
    hooks.askApplicationMessage = [self]() -> QCoro::Task<std::optional<QString>> {
        if (!self)
            co_return std::nullopt;
        co_return co_await showChatGroupApplicationSheet(self);
    };
    hooks.confirmLeave = [self](bool pending) {
        return confirmChatGroupLeave(self ? self->m_navigation : nullptr, QPointer<QWidget>(self.data()), pending);
    };
    m_viewModel->setHooks(std::move(hooks));
    // The section is looked up at call time, since syncManagementSection swaps it; without a
    // section there are no lists to reload.
    m_viewModel->setListsRefresh([self] {
        if (self && self->m_section)
            self->m_section->viewModel()->reload();
    });

    screen->setRefreshAction([this] { fireAndForget(m_viewModel->refreshDetail()); });
    m_viewModel->subscribe(this, [this](const ChatGroupDetailPageState &state) { render(state); });
    m_viewModel->start();
}

// Registers the route that builds the page. The handler keeps a plain pointer to the container,
// which therefore has to outlive the registered route.
void ChatGroupDetailPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    const QPointer<PageNavigation> navigation(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(
        QStringLiteral("/chat-groups/:chat_group_id"), [navigation, providers](const RouteState &state) -> QWidget * {
            const std::optional<qint64> id = state.integerId(QStringLiteral("chat_group_id"));
            if (!id)
                return nullptr;
            std::optional<ChatGroupInviteRouteContext> invite;
            // The invite travels in the route's extra value and not in the path, so opening the
            // path by itself leaves it empty.
            if (state.extra.canConvert<ChatGroupInviteRouteContext>())
                invite = state.extra.value<ChatGroupInviteRouteContext>();
            auto *viewModel = new ChatGroupDetailViewModel(*providers, *id, std::move(invite), Clock::system());
            return new ChatGroupDetailPage(viewModel, navigation);
        });
}

bool ChatGroupDetailPage::isOnTop() const
{
    return m_frame->isCurrent();
}

void ChatGroupDetailPage::push(const QString &location)
{
    if (m_navigation)
        fireAndForget(GuardedNavigation::pushGuarded(m_navigation->navigatorOf(this), location));
}

void ChatGroupDetailPage::render(const ChatGroupDetailPageState &state)
{
    // Detail wins over loadFailed: when a reload fails while an earlier detail is still in the
    // state, the content stays and no error replaces it.
    const ChatGroupDetail *detail = state.detail();
    if (!detail) {
        if (state.loadFailed)
            m_body->showError(QStringLiteral("社群详情暂时加载失败"));
        else
            m_body->showLoading();
        return;
    }
    // Comes before the rebuild is scheduled, because buildContent places whatever m_section points
    // to.
    syncManagementSection(*detail, state);
    m_body->showContent(m_scroll);
    m_scroll->scheduleRebuild();
}

void ChatGroupDetailPage::syncManagementSection(const ChatGroupDetail &detail, const ChatGroupDetailPageState &state)
{
    if (!detail.canManageMembers()) {
        if (m_section)
            m_section->deleteLater();
        // Cleared at once, since deleteLater waits for the event loop and buildContent could
        // otherwise place a section about to die. With the pointer null, regained rights lead to a
        // new section whatever the refresh value is.
        m_section = nullptr;
        m_sectionRefreshValue = -1;
        return;
    }
    // States that differ in other fields keep the section and its lists. For example, a section
    // built at refresh value 3 for an admin stays through a busy change at 3, but is replaced at
    // 4, or at 3 once the role is owner.
    if (m_section && m_sectionRefreshValue == state.refreshValue && m_sectionRole == detail.role)
        return;
    if (m_section)
        m_section->deleteLater();
    ChatGroupManagementListsViewModel *lists = m_viewModel->makeManagementLists(detail.role);
    const QPointer<ChatGroupDetailPage> self(this);
    ChatGroupManagementListsViewModel::Hooks hooks;
    hooks.toast = [self](const QString &message, ToastKind kind) {
        if (self)
            NuvoToast::show(self, message, NuvoToast::typeFor(kind));
    };
    // Unlike the page's own push hook, this one tells the caller whether there was a navigation to
    // push on. True means the push was handed over, not that the route opened.
    hooks.push = [self](QString location) {
        if (!self || !self->m_navigation)
            return false;
        self->push(location);
        return true;
    };
    hooks.routeIsCurrent = [self] { return self && self->isOnTop(); };
    hooks.confirmRemoval = [self](ChatGroupMember member) -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        // The name is resolved when the question is asked, so it follows the display names of that
        // moment, with the member's nickname as input.
        const QString name
            = UserDisplayNameContext::userName(self, member.nickname, UserDisplayNameArgs { .userId = member.userId });
        co_return co_await confirmChatGroupMemberRemoval(QPointer<QWidget>(self.data()), name);
    };
    // Returns a copy, or nothing while the page has no detail, so the lists hold no pointer into a
    // state that may be replaced.
    hooks.currentDetail = [self]() -> std::optional<ChatGroupDetail> {
        if (!self || !self->m_viewModel->state().detail())
            return std::nullopt;
        return *self->m_viewModel->state().detail();
    };
    hooks.reloadDetail = [self] {
        if (self)
            self->m_viewModel->reloadDetail();
    };
    lists->setHooks(std::move(hooks));
    // Built without a parent; buildContent adopts it at the next rebuild. The lists start last,
    // once their hooks are set and the section is attached to them.
    m_section = new ChatGroupManagementSection(lists, m_navigation);
    m_sectionRefreshValue = state.refreshValue;
    m_sectionRole = detail.role;
    lists->start();
}

QWidget *ChatGroupDetailPage::buildContent()
{
    const ChatGroupDetailPageState &state = m_viewModel->state();
    const ChatGroupDetail *shown = state.detail();
    if (!shown)
        return nullptr;
    const ChatGroupDetail detail = *shown;
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("chat_group_detail_content"));
    QWidget *frame = nuvoCentredColumn(content, s.contentMaxWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(s.pagePadding, s.pagePadding, s.pagePadding, s.pagePadding);
    column->setSpacing(s.cardGap);
    column->addWidget(headerCard(detail));
    column->addWidget(noticeCard(detail, state));
    column->addWidget(statusCard(detail));
    // Inviting needs an active group, an active membership and one of three known roles. An active
    // group with an empty membership status, for example, gets no card, and neither does a page in
    // invite mode.
    const bool active = detail.status == u"active" && detail.membershipStatus == u"active";
    const bool inGroupRole = detail.role == u"owner" || detail.role == u"admin" || detail.role == u"member";
    if (!m_viewModel->inviteMode() && active && inGroupRole)
        column->addWidget(invitationCard(detail));
    if (m_section) {
        // Moves the section from the previous content into this one, which keeps its lists alive;
        // if the previous content were deleted first, the section would go with it as a child.
        // setParent hides a widget, hence the show call.
        m_section->setParent(content);
        column->addWidget(m_section);
        m_section->show();
    }
    // The column spacing already contributes cardGap, so just the difference is added. With gaps
    // of 28 and 12, for example, 16 extra makes 28 in total.
    column->addSpacing(s.actionGap - s.cardGap);
    column->addWidget(actionArea(detail, state));
    column->addStretch(1);
    frame->setAutoFillBackground(false);
    return frame;
}

QWidget *ChatGroupDetailPage::headerCard(const ChatGroupDetail &detail)
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    auto *card = new ChatGroupCard;
    card->setObjectName(QStringLiteral("chat_group_detail_header"));
    auto *top = new QHBoxLayout;
    top->setSpacing(s.cardPadding);
    auto *icon = new NuvoLabel(card);
    icon->setFixedSize(s.headerIconSize, s.headerIconSize);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(NuvoIcons::icon(NuvoIconShape::PeopleFilled, s.accent, s.headerIconGlyph)
                        .pixmap(s.headerIconGlyph, s.headerIconGlyph));
    icon->setStyleSheet(
        QStringLiteral("background: %1; border-radius: %2px;").arg(s.accentPale.name()).arg(s.headerIconSize / 2));
    top->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(s.rowGap / 2);
    QLabel *name = chatGroupLabel(detail.name, s.groupName, card);
    name->setObjectName(QStringLiteral("chat_group_detail_name"));
    // Shortens the name against a width fixed by the style, not the label's real width. With, say,
    // a column of 640 and an icon of 56, the limit is 640 - 168 = 472 pixels.
    name->setText(
        name->fontMetrics().elidedText(detail.name, Qt::ElideRight, s.contentMaxWidth - s.headerIconSize * 3));
    texts->addWidget(name);
    QLabel *meta = chatGroupLabel(QString::number(detail.memberCount) + QStringLiteral(" 成员 · ")
            + ChatGroupDetailRules::joinPolicyLabel(detail.joinPolicy),
        s.mutedText, card);
    meta->setObjectName(QStringLiteral("chat_group_detail_meta"));
    texts->addWidget(meta);
    // Asks for the rows first, because an empty widget would still leave a gap in the layout.
    if (!ChatGroupNumberRows::rowsFor(detail.groupCode, detail.groupHandle).isEmpty()) {
        auto *numbers = new ChatGroupNumberRows(detail.groupCode, detail.groupHandle, false, false, card);
        numbers->setObjectName(QStringLiteral("chat_group_detail_numbers"));
        texts->addWidget(numbers);
    }
    top->addLayout(texts, 1);
    card->column()->addLayout(top);
    if (!detail.description.isEmpty()) {
        QLabel *description = chatGroupLabel(detail.description, s.body, card);
        description->setWordWrap(true);
        card->column()->addWidget(description);
    }
    return card;
}

QWidget *ChatGroupDetailPage::noticeCard(const ChatGroupDetail &detail, const ChatGroupDetailPageState &state)
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    auto *card = new ChatGroupCard(QStringLiteral("群公告"));
    card->setObjectName(QStringLiteral("chat_group_detail_notice"));
    // A present override wins even if it is an empty string: it then hides a pinned notice and
    // shows the placeholder. The pinned notice counts when there is no override.
    const QString notice = state.noticeOverride.value_or(detail.pinnedNotice);
    QLabel *text = chatGroupLabel(
        notice.isEmpty() ? QStringLiteral("群主暂未发布公告") : notice, notice.isEmpty() ? s.mutedText : s.body, card);
    text->setObjectName(QStringLiteral("chat_group_detail_notice_text"));
    text->setWordWrap(true);
    card->column()->addWidget(text);
    return card;
}

QWidget *ChatGroupDetailPage::statusCard(const ChatGroupDetail &detail)
{
    auto *card = new ChatGroupCard;
    card->setObjectName(QStringLiteral("chat_group_detail_status"));
    QVBoxLayout *column = card->column();
    column->addWidget(statusRow(QStringLiteral("社群状态"), ChatGroupDetailRules::statusLabel(detail.status),
        QStringLiteral("chat_group_detail_group_status"), card));
    column->addWidget(statusRow(QStringLiteral("我的身份"), ChatGroupDetailRules::roleLabel(detail.role),
        QStringLiteral("chat_group_detail_role"), card));
    column->addWidget(statusRow(QStringLiteral("成员状态"), ChatGroupDetailRules::statusLabel(detail.membershipStatus),
        QStringLiteral("chat_group_detail_membership"), card));
    column->addWidget(statusRow(QStringLiteral("群聊同步状态"), ChatGroupDetailRules::chatSyncLabel(detail),
        QStringLiteral("chat_group_detail_sync"), card));
    return card;
}

QWidget *ChatGroupDetailPage::invitationCard(const ChatGroupDetail &detail)
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    auto *card = new ChatGroupCard(QStringLiteral("邀请成员"));
    card->setObjectName(QStringLiteral("chat_group_detail_invitation"));
    QLabel *text = chatGroupLabel(detail.role == u"member"
            ? QStringLiteral("普通成员仅可邀请自己的 active 好友；开放群直接加入，审核群提交群主或群管处理。")
            : QStringLiteral("可邀请 active 好友或自己管理群的成员；开放群直接加入，审核群进入统一入群审核。"),
        s.mutedText, card);
    text->setWordWrap(true);
    card->column()->addWidget(text);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(s.rowGap);
    QPushButton *invite
        = detailButton(QStringLiteral("邀请好友"), true, QStringLiteral("chat_group_invite_friends"), card);
    // Falls back to the id the page was opened with when the detail carries none above zero. It is
    // captured by value, so a click does not depend on the state of that moment.
    const qint64 id = detail.id > 0 ? detail.id : m_viewModel->chatGroupId();
    connect(invite, &QPushButton::clicked, this, [this, id] { push(AppRoutes::inviteChatGroupFriendsPath(id)); });
    buttons->addWidget(invite, 1);
    if (detail.role == u"owner") {
        QPushButton *history
            = detailButton(QStringLiteral("历史邀请"), false, QStringLiteral("chat_group_invitation_history"), card);
        connect(history, &QPushButton::clicked, this, [this] { push(QStringLiteral("/chat-group-invitations?tab=outgoing")); });
        buttons->addWidget(history, 1);
    }
    card->column()->addLayout(buttons);
    return card;
}

QWidget *ChatGroupDetailPage::actionArea(const ChatGroupDetail &detail, const ChatGroupDetailPageState &state)
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    using Kind = ChatGroupDetailRules::ActionButton::Kind;
    // The rules decide which buttons exist, their labels, order and enabling; this method draws
    // them and binds the clicks. A changed state therefore shows up through a rebuild, not by
    // altering existing buttons.
    const ChatGroupDetailRules::ActionArea area = ChatGroupDetailRules::actionArea(
        detail, m_viewModel->inviteMode(), state.busy, state.checking, state.checkDone);
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("chat_group_detail_actions"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(s.cardGap);
    for (const ChatGroupDetailRules::ActionButton &action : area.buttons) {
        std::optional<NuvoIconShape> icon;
        if (action.kind == Kind::OpenChat)
            icon = NuvoIconShape::ChatBubble;
        else if (action.kind == Kind::CheckChat)
            icon = state.checking ? NuvoIconShape::Hourglass : NuvoIconShape::Refresh;
        QPushButton *button = detailButton(action.label, action.filled, action.key, box, icon);
        button->setEnabled(action.enabled);
        switch (action.kind) {
        case Kind::OpenChat:
            connect(button, &QPushButton::clicked, this, [this] { fireAndForget(m_viewModel->openChat()); });
            break;
        // Both kinds share one call; whether the question speaks of leaving or withdrawing is
        // settled by the flag given to the confirmLeave hook.
        case Kind::Leave:
        case Kind::Withdraw:
            connect(button, &QPushButton::clicked, this, [this] { fireAndForget(m_viewModel->leave()); });
            break;
        case Kind::Join:
            connect(button, &QPushButton::clicked, this, [this] { fireAndForget(m_viewModel->join()); });
            break;
        case Kind::CheckChat:
            connect(button, &QPushButton::clicked, this, [this] { fireAndForget(m_viewModel->manualCheck()); });
            break;
        // Shows its label without a click handler, whatever action.enabled says.
        case Kind::Disabled:
            break;
        }
        column->addWidget(button);
        // Sits directly below the check button. A recovery flag without a CheckChat button in the
        // list draws nothing.
        if (action.kind == Kind::CheckChat && area.recovery)
            column->addWidget(recoveryBlock(detail, state));
    }
    return box;
}

QWidget *ChatGroupDetailPage::recoveryBlock(const ChatGroupDetail &detail, const ChatGroupDetailPageState &state)
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("chat_group_detail_recovery"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(s.rowGap);
    // An error text left by the check takes the place of the hint derived from the detail.
    QLabel *hint = chatGroupLabel(state.checkError.value_or(ChatGroupDetailRules::recoveryHint(detail)), s.body, block);
    hint->setObjectName(QStringLiteral("chat_group_detail_recovery_hint"));
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);
    // Uses the id the page was opened with, the same one invitationCard falls back on.
    QLabel *id = chatGroupLabel(
        QStringLiteral("反馈时请提供社群 ID：") + QString::number(m_viewModel->chatGroupId()), s.mutedText, block);
    id->setAlignment(Qt::AlignCenter);
    column->addWidget(id);
    auto *buttons = new RecoveryButtons(block);
    QPushButton *back = detailButton(QStringLiteral("返回社群列表"), false,
        QStringLiteral("chat_group_detail_back_to_groups"), buttons, NuvoIconShape::ChevronLeft);
    connect(back, &QPushButton::clicked, this, [this] {
        if (m_navigation)
            m_navigation->go(QStringLiteral("/groups"));
    });
    QPushButton *feedback = detailButton(
        QStringLiteral("反馈问题"), false, QStringLiteral("chat_group_detail_feedback"), buttons, NuvoIconShape::Info);
    connect(feedback, &QPushButton::clicked, this, [this] { push(QStringLiteral("/group-chat/feedback")); });
    buttons->add(back);
    buttons->add(feedback);
    column->addWidget(buttons, 0, Qt::AlignHCenter);
    return block;
}
