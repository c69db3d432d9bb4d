/*
 * Draws the settings of one chat group from its view model's state and turns each row's action
 * into a flow on that view model. A state, section or name change schedules a rebuild of the
 * scroll area, which calls rebuild() for a fresh body chosen by buildBody. The row methods work
 * the other way: they hand a callback to one of the view model's holders, and the callback opens
 * the sheet, dialog or page and returns the user's answer. Such answers can arrive after the page
 * is destroyed, so callbacks hold the page through a QPointer and test it before use.
 */
#include "pages/messages/chat_group_settings_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_rebuilt_scroll_area.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_spinner.h"
#include "components/common/nuvo_toast.h"
#include "components/messages/chat_group_members_sheet.h"
#include "components/messages/chat_settings_scaffold.h"
#include "components/messages/clear_chat_history_dialog.h"
#include "components/messages/conversation_remark_sheet.h"
#include "components/messages/group_qr_code_dialog.h"
#include "components/messages/group_settings_sheets.h"
#include "components/messages/group_settings_style.h"
#include "constants/routes/app_routes.h"
#include "constants/routes/route_state.h"
#include "constants/theme/nuvo_theme.h"
#include "models/im/im_conversation_key.h"
#include "pages/messages/modal_question.h"
#include "pages/messages/recent_message_search_page.h"
#include "pages/report/report_chat_group_page.h"
#include "platform/media/image_picker.h"
#include "platform/media/image_picker_provider.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "services/im/save_location_chooser.h"
#include "stores/messages/user_display_name_context.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"
#include "utils/route_navigator.h"
#include "viewmodels/messages/chat_group_all_members_paging.h"
#include "viewmodels/messages/chat_group_settings_actions_holder.h"
#include "viewmodels/messages/chat_group_settings_admin_holder.h"
#include "viewmodels/messages/chat_group_settings_members_holder.h"
#include "viewmodels/messages/chat_group_settings_profile_holder.h"
#include "viewmodels/messages/chat_group_settings_view_model.h"
#include "viewmodels/messages/chat_member_profile_provider.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Makes a centred, wrapping label for a whole-page message. Plain text format shows markup in the
// message literally. The label has no parent yet, so the caller must put it in a layout or return
// it as the body.
QLabel *chatGroupSettingsText(const QString &text, const NuvoTextStyle &style)
{
    auto *label = new NuvoLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(style.color.name()));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// Opens the all-members sheet over context and gives the member tapped there.
QCoro::Task<std::optional<qint64>> chooseFromAllMembers(QPointer<QWidget> context, ProviderContainer *container,
    qint64 chatGroupId, qint64 memberCount, SessionIdentity identity,
    ChatGroupMemberRowDelegate::NameOf nameOf)
{
    if (!context)
        co_return std::nullopt;
    // The store gets this test to tell whether the session it loads for is still the one in force:
    // the same identity, and no sign-out under way.
    const auto isCurrent = [container, identity] {
        return container->read(sessionIdentityProvider) == identity && !container->read(sessionTerminationBarrierProvider);
    };
    std::shared_ptr<PagedStore> store = makeChatGroupAllMembersStore(
        *container, chatGroupId, identity, isCurrent);
    // The store is shared with the sheet, while this coroutine holds its own reference until it
    // ends.
    auto *sheet = new ChatGroupMembersSheet(context, memberCount, store, std::move(nameOf));
    const QPointer<ChatGroupMembersSheet> guarded(sheet);
    std::optional<qint64> chosen;
    // Copies the choice out while the sheet still exists, because after the await it may be gone.
    // The reference to chosen holds since the variable lives in this coroutine's frame, which
    // stays suspended at the await below.
    QObject::connect(sheet, &NuvoOverlay::finished, sheet, [guarded, &chosen] {
        if (guarded)
            chosen = guarded->chosen();
    });
    // A new session or a sign-out closes the sheet.
    container->listen(sheet, sessionTerminationBarrierProvider, [guarded](bool raised) {
        if (raised && guarded)
            guarded->finish(std::nullopt);
    });
    // Compares with the identity the sheet was opened for, so a repeated report of the same
    // identity leaves it open. The sheet is the listener's owner here and above, which ties both
    // subscriptions to it and not to the page.
    container->listen(sheet, sessionIdentityProvider, [guarded, identity](const SessionIdentity &now) {
        if (now != identity && guarded)
            guarded->finish(std::nullopt);
    });
    auto waiting = sheet->result();
    // Only the end of the wait matters here; the answer was already stored by the finished
    // handler, and stays empty if no member was tapped.
    co_await std::move(waiting);
    co_return chosen;
}

} // namespace

// The group id is read from the viewModel parameter before that pointer is moved into m_viewModel.
// This works because m_chatGroupId is declared before m_viewModel in the class and members are
// initialised in declaration order; swapping the declarations would read a moved-from pointer.
ChatGroupSettingsPage::ChatGroupSettingsPage(ProviderContainer &container,
    std::unique_ptr<ChatGroupSettingsViewModel> viewModel, PageNavigation *navigation, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_chatGroupId(viewModel->chatGroupId())
    , m_viewModel(std::move(viewModel))
    , m_navigation(navigation)
{
    setObjectName(QStringLiteral("chat-group-settings"));
    // The scaffold keeps the rebuild callback for its scroll area, and returns the two widgets the
    // page needs later: the frame that answers isOnTop and the scroll area that is told to
    // rebuild.
    const ChatSettingsScaffold scaffold = buildChatSettingsScaffold(*this, QStringLiteral("群设置"),
        QStringLiteral("chat-group-settings-app-bar"), GroupSettingsStyle::standard().pageBackground, m_navigation,
        [this] { return rebuild(); });
    m_frame = scaffold.screen;
    m_scroll = scaffold.scroll;
    connect(m_viewModel.get(), &ChatGroupSettingsViewModel::toastRequested, this,
        [this](const QString &message, ToastKind kind) { NuvoToast::show(this, message, NuvoToast::typeFor(kind)); });
    connect(m_viewModel.get(), &ChatGroupSettingsViewModel::membershipEnded, this,
        [this] { returnAfterMembershipEnded(); });
    connect(m_viewModel.get(), &StateHolderBase::stateChanged, m_scroll, &NuvoRebuiltScrollArea::scheduleRebuild);
    connect(m_viewModel.get(), &ChatGroupSettingsViewModel::sectionChanged, m_scroll, &NuvoRebuiltScrollArea::scheduleRebuild);
    // Remarks of members change the names on the tiles.
    UserDisplayNameContext::onNamesChanged(this, [this] { m_scroll->scheduleRebuild(); });
    // The first body is drawn from the initial state, and only then does loading start. All
    // connections above are in place by now, so a signal sent from within start() is not missed.
    m_scroll->rebuild();
    m_viewModel->start();
}

// Defined here and not in the header because destroying the unique_ptr needs the complete view
// model type, which the header only forward declares.
ChatGroupSettingsPage::~ChatGroupSettingsPage() = default;

void ChatGroupSettingsPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    // The route's lambda outlives this call. It tracks the navigation through a QPointer, but
    // holds the container as a plain pointer, so the container must live as long as the registered
    // route can be opened.
    const QPointer<PageNavigation> navigation(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/chat-groups/:chat_group_id/settings"),
        [navigation, providers](const RouteState &state) -> QWidget * {
            // "/chat-groups/42/settings" gives 42. A missing or non-numeric id becomes 0, since
            // toLongLong returns 0 when it cannot parse the text.
            const qint64 groupId = state.pathParameter(QStringLiteral("chat_group_id")).value_or(QString()).toLongLong();
            return new ChatGroupSettingsPage(
                *providers, std::make_unique<ChatGroupSettingsViewModel>(*providers, groupId), navigation);
        });
}

// Rows that open something directly ask this first, so that a tap arriving while another page
// covers this one does nothing.
bool ChatGroupSettingsPage::isOnTop() const
{
    return m_frame->isCurrent();
}

// Reads the state at the moment of the call, so a scheduled rebuild shows the latest state and not
// the one that scheduled it.
QWidget *ChatGroupSettingsPage::rebuild()
{
    return buildBody(m_viewModel->state());
}

// Resolves the name to show for a member: the provider's current profile is read first, then the
// display name context turns its nickname and ids into a name. A result that is empty or only
// spaces gives the fallback instead.
QString ChatGroupSettingsPage::memberName(const ChatGroupMember &member, const QString &fallback)
{
    const ChatGroupMember live = m_container.read(chatMemberProfileProvider(member));
    UserDisplayNameArgs person;
    person.userId = live.userId;
    // An empty id is left unset, so that it is not passed on as if it were a real one.
    if (!live.imUserId.isEmpty())
        person.imUserId = live.imUserId;
    const QString name = UserDisplayNameContext::userName(this, live.nickname, person);
    return name.trimmed().isEmpty() ? fallback : name;
}

// Picks exactly one body, and the order of the tests decides which: ended access, first load,
// unavailable group, error, then the cards. Moving a test changes what shows when several
// conditions hold at once.
QWidget *ChatGroupSettingsPage::buildBody(const ChatGroupSettingsState &state)
{
    const GroupSettingsStyle &s = GroupSettingsStyle::standard();
    // When the view model is no longer current, the ended and unavailable texts are both skipped
    // and the remaining cases decide.
    const bool current = m_viewModel->isCurrent();
    // accessEndedDissolved has three cases: unset means access has not ended, true means the group
    // was dissolved, and false means the user is no longer in it. An unavailable message takes
    // precedence over it.
    if (current && !state.unavailableMessage && state.accessEndedDissolved) {
        QLabel *ended = chatGroupSettingsText(*state.accessEndedDissolved
                ? QStringLiteral("群聊已解散，无法继续查看或发送消息")
                : QStringLiteral("你已不在该群聊，无法继续查看或发送消息"),
            s.message);
        ended->setObjectName(QStringLiteral("chat-group-settings-ended"));
        return ended;
    }
    // The spinner shows only while the detail or the preference is still missing. With both
    // present a reload falls through, so the page keeps its cards during a refresh.
    if (state.loading && (!state.detail || !state.preference)) {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        auto *spinner = new NuvoSpinner(s.spinnerSize, s.spinnerStroke, s.accent);
        spinner->setObjectName(QStringLiteral("chat-group-settings-loading"));
        column->addWidget(spinner, 0, Qt::AlignCenter);
        return box;
    }
    // Tested after the spinner, so a retry of the load that still lacks data shows progress and
    // not the old message.
    if (current && state.unavailableMessage) {
        QLabel *unavailable = chatGroupSettingsText(*state.unavailableMessage, s.message);
        unavailable->setObjectName(QStringLiteral("chat-group-settings-unavailable"));
        return unavailable;
    }
    // Covers a recorded error as well as a load that ended without one of its two parts. An error
    // replaces the cards even when older data is still held.
    if (state.loadError || !state.detail || !state.preference) {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        // With the stretch of 2 at the end, the message and button sit above the middle: of 90
        // spare pixels, 30 go above and 60 below.
        column->addStretch(1);
        QLabel *message = chatGroupSettingsText(m_viewModel->errorMessage(), s.message);
        message->setObjectName(QStringLiteral("chat-group-settings-error"));
        column->addWidget(message);
        auto *retry = new QPushButton(QStringLiteral("重试"));
        retry->setObjectName(QStringLiteral("chat-group-settings-retry"));
        NuvoTheme::setButtonKind(retry, NuvoButtonKind::Outlined);
        retry->setFixedWidth(s.retryWidth);
        connect(retry, &QPushButton::clicked, this, [this] { fireAndForget(m_viewModel->load()); });
        column->addSpacing(s.sheetGap);
        column->addWidget(retry, 0, Qt::AlignHCenter);
        column->addStretch(2);
        return box;
    }
    // Past the tests above, both the detail and the preference are set, which the cards can rely
    // on.
    QWidget *content = buildContent(state);
    // A refresh with data on screen: the rows wait for it.
    content->setEnabled(!state.loading);
    return content;
}

QWidget *ChatGroupSettingsPage::buildContent(const ChatGroupSettingsState &state)
{
    const GroupSettingsStyle &s = GroupSettingsStyle::standard();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    // The bottom margin is three card gaps, so with a gap of 12 the last card can scroll 36 clear
    // of the edge.
    column->setContentsMargins(s.pageInset, s.cardGap, s.pageInset, s.cardGap * 3);
    column->setSpacing(s.cardGap);
    column->addWidget(buildMembersCard(state));
    column->addWidget(buildProfileCard(state));
    column->addWidget(buildChatCard(state));
    column->addWidget(buildActionsCard(state));
    // Takes up spare height on a tall window, so the cards stay at the top and are not spread
    // apart.
    column->addStretch(1);
    return body;
}

// Leaves the page once the membership is over. The pop is tried only when this page is on top, as
// it would otherwise close whatever page covers it; in that case the app goes to the messages
// instead.
void ChatGroupSettingsPage::returnAfterMembershipEnded()
{
    if (!m_navigation)
        return;
    // Opened as the first page there is nothing to go back to: the messages show instead.
    if (!(isOnTop() && m_navigation->pop(QVariant(true))))
        m_navigation->go(QStringLiteral("/messages"));
}

// Asks a yes or no question over this page. The texts are copied into the lambda, so they do not
// depend on this call's parameters still existing when the dialog is built.
QCoro::Task<bool> ChatGroupSettingsPage::confirm(QString title, QString message, QString confirmLabel, bool destructive)
{
    return askModalQuestion(m_navigation, this, [title, message, confirmLabel, destructive](QWidget *page) {
        return NuvoAlertDialog::confirm(page, title, message, confirmLabel, destructive);
    });
}

// The profile holder runs the flow and calls back with the current name to prefill; an empty
// optional means no new name. The captured pointer lives in the lambda object and not in the
// coroutine frame, so the holder must keep the callback until its task ends. The same holds for
// the other coroutine callbacks with captures below.
void ChatGroupSettingsPage::editName()
{
    const QPointer<ChatGroupSettingsPage> self(this);
    fireAndForget(m_viewModel->profile().editName([self](QString initial) -> QCoro::Task<std::optional<QString>> {
        // The page can be gone by the time the holder calls back, and a sheet then has nothing to
        // open over.
        if (!self)
            co_return std::nullopt;
        co_return co_await showEditGroupNameSheet(self, initial);
    }));
}

// Follows the same path as editName with the notice sheet, and treats a vanished page as no input.
void ChatGroupSettingsPage::editNotice()
{
    const QPointer<ChatGroupSettingsPage> self(this);
    fireAndForget(m_viewModel->profile().editNotice([self](QString initial) -> QCoro::Task<std::optional<QString>> {
        if (!self)
            co_return std::nullopt;
        co_return co_await showEditGroupNoticeSheet(self, initial);
    }));
}

// Hands the holder a callback that picks one image. The container is captured separately so the
// picker can be read from it without going through the page.
void ChatGroupSettingsPage::changeAvatar()
{
    const QPointer<ChatGroupSettingsPage> self(this);
    ProviderContainer *container = &m_container;
    fireAndForget(m_viewModel->profile().changeAvatar([self, container]() -> QCoro::Task<std::optional<PickedImageFile>> {
        if (!self)
            co_return std::nullopt;
        ImagePickRequest request;
        request.limit = 1;
        request.imageQuality = 88;
        // The box is 1280 wide and 128000 high, so width is the bound that counts unless a picture
        // is over a hundred times as tall as it is wide. To fit, 4000 by 3000 has to come down to
        // 1280 by 960.
        request.maxSize = QSize(1280, 1280 * 100);
        request.title = QStringLiteral("选择群头像");
        auto picking = container->read(imagePickerProvider)->pickImages(self, request);
        const QList<PickedImageFile> picked = co_await std::move(picking);
        // The page is tested again because it may have been closed while the picker was open. The
        // empty test covers a cancelled pick and must come before first(), which needs at least
        // one element.
        if (!self || picked.isEmpty())
            co_return std::nullopt;
        co_return picked.first();
    }));
}

void ChatGroupSettingsPage::editRemark()
{
    const QPointer<ChatGroupSettingsPage> self(this);
    fireAndForget(m_viewModel->profile().editRemark([self](QString initial) -> QCoro::Task<std::optional<QString>> {
        if (!self)
            co_return std::nullopt;
        // The conversation remark sheet takes its wording and input key from these options, which
        // is how it is fitted to a group here.
        ConversationRemarkSheetOptions options;
        options.description = QStringLiteral("修改群备注仅自己可见，更方便识别群聊用途");
        options.initialRemark = initial;
        options.inputKey = QStringLiteral("edit_chat_group_remark_input");
        options.subjectLabel = QStringLiteral("群");
        co_return co_await showConversationRemarkSheet(self, options);
    }));
}

// The holder supplies the members that can be chosen and the ids that are admins now. The optional
// result keeps "nothing answered" apart from an empty set, which is a valid selection of no
// admins.
void ChatGroupSettingsPage::editAdmins()
{
    const QPointer<ChatGroupSettingsPage> self(this);
    fireAndForget(m_viewModel->administration().editAdmins([self](QList<ChatGroupMember> candidates, QSet<qint64> admins)
                                              -> QCoro::Task<std::optional<QSet<qint64>>> {
        if (!self)
            co_return std::nullopt;
        // The names are worked out before the sheet opens, while the page is known to exist,
        // because memberName is a method of the page.
        QList<GroupAdminCandidate> shown;
        for (const ChatGroupMember &member : candidates)
            shown.append(GroupAdminCandidate { member, self->memberName(member, member.nickname) });
        co_return co_await showGroupAdminSelectionSheet(self, shown, admins);
    }));
}

// Gives the holder two separate steps: choose opens the selection page and returns a member, and
// ask takes a member and returns whether the user confirmed.
void ChatGroupSettingsPage::transferOwner()
{
    const QPointer<ChatGroupSettingsPage> self(this);
    const qint64 groupId = m_chatGroupId;
    const QPointer<PageNavigation> navigation = m_navigation;
    // The owner selection page closes with the chosen member, or with nothing.
    auto choose = [self, navigation, groupId]() -> QCoro::Task<std::optional<ChatGroupMember>> {
        if (!self || !navigation)
            co_return std::nullopt;
        const QVariant chosen = co_await navigation->push(AppRoutes::chatGroupOwnerSelectionPath(groupId));
        // Closing the selection page without a choice gives a variant that holds no member. The
        // page is tested as well, since it may have been destroyed during the wait.
        if (!self || !chosen.canConvert<ChatGroupMember>())
            co_return std::nullopt;
        const ChatGroupMember member = chosen.value<ChatGroupMember>();
        // The present owner is not a valid target, so picking that row counts as no choice.
        if (member.role == u"owner")
            co_return std::nullopt;
        co_return member;
    };
    auto ask = [self](ChatGroupMember member) -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        const QString name = self->memberName(member, member.nickname);
        // The last argument is false, so unlike leaving or dissolving, this question is not styled
        // as destructive.
        co_return co_await self->confirm(QStringLiteral("转让群主"),
            QStringLiteral("确认将群主转让给“") + name + QStringLiteral("”？\n转让完成后，你将成为普通成员并保留在群内。"),
            QStringLiteral("确认转让"), false);
    };
    fireAndForget(m_viewModel->administration().transferOwner(choose, ask));
}

void ChatGroupSettingsPage::resumeGovernance()
{
    fireAndForget(m_viewModel->administration().resumeGovernance());
}

void ChatGroupSettingsPage::openManagement()
{
    const QPointer<PageNavigation> navigation = m_navigation;
    const qint64 groupId = m_chatGroupId;
    // The callback needs only the navigation, so it does not hold the page. Its answer comes after
    // the management page has closed, and is true whatever that page returned.
    fireAndForget(m_viewModel->administration().openManagement([navigation, groupId]() -> QCoro::Task<bool> {
        if (navigation)
            (void)co_await navigation->push(AppRoutes::chatGroupManagementPath(groupId));
        co_return true;
    }));
}

void ChatGroupSettingsPage::showInviteCode()
{
    const QPointer<ChatGroupSettingsPage> self(this);
    fireAndForget(m_viewModel->members().showInviteCode([self](ChatGroupDetail detail, ChatGroupInviteCode code) -> QCoro::Task<void> {
        if (!self)
            co_return;
        // A chooser set through setQrSaveChooser takes precedence and is copied, so it can be used
        // again for the next dialog. Otherwise the native one is made for png files.
        SaveLocationChooser chooser = self->m_qrChooser ? self->m_qrChooser
                                                        : nativeSaveLocationChooser(self, { QStringLiteral("png") });
        auto *dialog = new GroupQrCodeDialog(self, detail, code, std::move(chooser));
        auto choosing = dialog->choose();
        // Waiting here makes the holder's task last as long as the dialog is open.
        co_await std::move(choosing);
    }));
}

// Shows the member sheet, then opens the profile of the member tapped there. The count is 0 when
// no detail is loaded, and the identity is the page's own, so the sheet closes itself if the
// session has changed.
void ChatGroupSettingsPage::showAllMembers()
{
    if (!isOnTop())
        return;
    const QPointer<ChatGroupSettingsPage> self(this);
    ProviderContainer *container = &m_container;
    const qint64 groupId = m_chatGroupId;
    const qint64 count = m_viewModel->state().detail ? m_viewModel->state().detail->memberCount : 0;
    const SessionIdentity identity = m_viewModel->pageIdentity();
    // This lambda captures nothing and takes its values as parameters, because parameters are
    // copied into the coroutine frame. The lambda object itself is a temporary that is gone after
    // this statement, so captures would dangle after the first suspension.
    fireAndForget([](QPointer<ChatGroupSettingsPage> self, ProviderContainer *container, qint64 groupId, qint64 count,
                      SessionIdentity identity) -> QCoro::Task<void> {
        // QCoro tasks start running at once, so self is still set on this first use. The inner
        // lambda is a plain function that returns the sheet's task, and that task has its own
        // copies of the arguments.
        auto showing = self->m_viewModel->members().showAllMembers([self, container, groupId, count, identity]() -> QCoro::Task<std::optional<qint64>> {
            // The sheet can ask for names after the page is gone, and then gets the plain
            // nickname.
            return chooseFromAllMembers(QPointer<QWidget>(self.data()), container, groupId, count, identity, [self](const ChatGroupMember &member) {
                return self ? self->memberName(member, member.nickname) : member.nickname;
            });
        });
        const std::optional<qint64> chosen = co_await std::move(showing);
        // Runs after the sheet has finished, because openMemberProfile refuses to act while the
        // page is covered.
        if (self && chosen)
            self->openMemberProfile(*chosen);
    }(self, container, groupId, count, identity));
}

// The on-top test comes first so that beginProfileOpening is not called for a tap that will be
// ignored. A false answer from it also drops the tap.
void ChatGroupSettingsPage::openMemberProfile(qint64 userId)
{
    if (!isOnTop() || !m_viewModel->members().beginProfileOpening(userId))
        return;
    const QPointer<PageNavigation> navigation = m_navigation;
    // Values go in as parameters for the same reason as in showAllMembers.
    fireAndForget([](QPointer<PageNavigation> navigation, QString location) -> QCoro::Task<void> {
        // An exception from the push ends here, so a failed opening leaves the page as it was.
        try {
            co_await navigation->push(location);
        } catch (...) {
        }
    }(navigation, AppRoutes::publicUserProfilePath(userId, true)));
}

// The path needs the id from the loaded detail, so the row does nothing until the detail is there.
void ChatGroupSettingsPage::invite()
{
    if (!isOnTop() || !m_viewModel->state().detail)
        return;
    fireAndForget(GuardedNavigation::pushGuarded(
        m_navigation->navigatorOf(this), AppRoutes::inviteChatGroupFriendsPath(m_viewModel->state().detail->id)));
}

// One row serves both cases: an owner dissolves the group and anyone else leaves it. The role is
// read at the tap, and the confirmation runs later, inside the holder's flow.
void ChatGroupSettingsPage::leaveOrDissolve()
{
    const QPointer<ChatGroupSettingsPage> self(this);
    if (m_viewModel->state().isOwner()) {
        fireAndForget(m_viewModel->actions().dissolveGroup([self]() -> QCoro::Task<bool> {
            if (!self)
                co_return false;
            co_return co_await self->confirm(QStringLiteral("解散群聊"),
                QStringLiteral("解散后所有成员都将退出，且操作无法恢复。确定解散吗？"), QStringLiteral("确定"), true);
        }));
        return;
    }
    fireAndForget(m_viewModel->actions().leaveGroup([self]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        co_return co_await self->confirm(QStringLiteral("退出群聊"),
            QStringLiteral("退出后将无法继续查看和发送群消息，确定退出吗？"), QStringLiteral("确定"), true);
    }));
}

void ChatGroupSettingsPage::clearHistory()
{
    const QPointer<ChatGroupSettingsPage> self(this);
    // The lambda is not a coroutine: it returns the question's task directly. If the page is gone,
    // both the navigation and the page are passed as null.
    fireAndForget(m_viewModel->actions().clearHistory([self] {
        return askModalQuestion(self ? self->m_navigation : nullptr, self.data(), showClearChatHistoryDialog);
    }));
}

void ChatGroupSettingsPage::searchMessages()
{
    const QPointer<ChatGroupSettingsPage> self(this);
    ProviderContainer *container = &m_container;
    fireAndForget(m_viewModel->actions().searchMessages([self, container]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        // The search is keyed by the provider's group id from the detail, which is a different
        // value from m_chatGroupId.
        const QString imGroupId = self->m_viewModel->state().detail->providerGroupId.value_or(QString());
        co_await RecentMessageSearchPage::present(self, *container, ImConversationKey::group(imGroupId));
        co_return true;
    }));
}

void ChatGroupSettingsPage::report()
{
    const QPointer<ChatGroupSettingsPage> self(this);
    ProviderContainer *container = &m_container;
    const qint64 groupId = m_chatGroupId;
    fireAndForget(m_viewModel->actions().reportGroup([self, container, groupId]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        // The report page's own result is passed on to the holder, whereas searchMessages answers
        // true once its page has closed.
        co_return co_await ReportChatGroupPage::present(self, *container, groupId);
    }));
}
