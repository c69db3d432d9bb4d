/*
 * Shows an invitation form drawn from three inputs: the view model's state with the bootstrap,
 * selection and submission, the friend candidates, and the exclusions. The last two are pushed in
 * through setFriends() and setExclusions(), and a change of any input ends in render(), which
 * works out the page from all three. The page itself does not know the providers: it emits signals
 * for searching, loading more and a known exclusion scope, and registerPages() ties these to them.
 * Exclusions can arrive only after the bootstrap, since the scope they are asked for is taken from
 * it.
 */
#include "pages/messages/invite_chat_group_friends_page.h"

#include "async/fire_and_forget.h"
#include "components/common/async_body.h"
#include "components/common/async_body_notice.h"
#include "components/common/nuvo_app_bar_text_action.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_centred_column.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_input_decoration.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/common/nuvo_spinner.h"
#include "components/common/nuvo_toast.h"
#include "components/messages/group_friend_search_box.h"
#include "components/messages/group_invitee_list.h"
#include "components/messages/group_invitee_picker_style.h"
#include "constants/routes/app_routes.h"
#include "constants/routes/route_state.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "managers/qn_user_manager.h"
#include "managers/qn_user_providers.h"
#include "models/chat/chat_group_creation_draft.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "services/chat/chat_group_membership_refresh_coordinator.h"
#include "stores/messages/user_display_name_context.h"
#include "viewmodels/messages/create_chat_group_rows.h"
#include "viewmodels/messages/invite_chat_group_friends_view_model.h"
#include "viewmodels/messages/managed_group_member_picker_view_model.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

namespace {

// Distance from the end of the scroll range at which more friends are asked for: with a maximum of
// 1000, from a value of 720 on.
constexpr int kInviteAutoLoadDistance = 280;

// Returned without a parent; the layout the caller adds it to gives it one.
QLabel *inviteLabel(const NuvoTextStyle &text, const QString &name)
{
    auto *label = new NuvoLabel;
    label->setObjectName(name);
    label->setFont(text.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(text.color)));
    label->setWordWrap(true);
    return label;
}

// Picks members of a managed group: the picker gets the present selection and hands back the whole new one; a
// picker left by its back button changes nothing.
QCoro::Task<void> invitePickFromManaged(QPointer<AppRouter> router, ManagedGroupMemberPickerArgs args,
    std::function<void(const QList<ChatGroupInvitee> &)> apply)
{
    // The path is worked out before args is moved into the variant on the next line, which leaves
    // its group unspecified.
    const QString location = AppRoutes::chatGroupMemberPickerPath(args.group.id);
    // A QCoro task starts running at once, so the caller's check of the router still holds here.
    // After the co_await the router may be gone and is not used again.
    const QVariant picked = co_await router->push(location, QVariant::fromValue(std::move(args)));
    // Leaving without a result gives a variant that does not convert, so nothing is applied. An
    // empty list does convert and is applied like any other selection.
    if (picked.canConvert<QList<ChatGroupInvitee>>())
        apply(picked.value<QList<ChatGroupInvitee>>());
}

} // namespace

// Adopts the view model and builds all widgets before it subscribes, because render() uses them
// without null checks. Until the bootstrap has arrived, the body shows a loading or error message
// and the scroll area waits hidden.
InviteChatGroupFriendsPage::InviteChatGroupFriendsPage(
    InviteChatGroupFriendsViewModel *viewModel, QPointer<AppRouter> router, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_router(std::move(router))
{
    setObjectName(QStringLiteral("invite_chat_group_friends_page"));
    m_viewModel->setParent(this);
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    const NuvoTheme theme = NuvoTheme::light();
    NuvoScreenFrameOptions frameOptions;
    frameOptions.title = QStringLiteral("邀请成员");
    frameOptions.background = style.pageBackground;
    NuvoScreenFrame *screen = NuvoScreenFrame::on(this, std::move(frameOptions));
    NuvoSecondaryAppBar *bar = screen->appBar();
    bar->setLeadingTooltip(QStringLiteral("返回"));
    connect(bar, &NuvoSecondaryAppBar::leadingPressed, this, [this] {
        if (m_router)
            m_router->pop();
    });
    m_submit = new NuvoAppBarTextAction(QStringLiteral("邀请(0)"));
    m_submit->setObjectName(QStringLiteral("chat_group_invite_submit"));
    connect(m_submit, &QPushButton::clicked, this, [this] { fireAndForget(m_viewModel->submit()); });
    bar->addAction(m_submit);
    m_busy = new NuvoSpinner(16, 2, theme.colors().accent);
    m_busy->hide();
    bar->addAction(m_busy);

    AsyncBody::Options bodyOptions;
    bodyOptions.loadingText = QStringLiteral("正在加载…");
    m_body = screen->asyncBody(bodyOptions);
    m_body->setObjectName(QStringLiteral("chat_group_invite_body"));
    if (QPushButton *retry = m_body->messageView()->actionButton())
        retry->setObjectName(QStringLiteral("chat_group_invite_retry"));
    connect(m_body, &AsyncBody::retryRequested, this, [this] { fireAndForget(m_viewModel->load()); });

    auto *content = new QWidget;
    QWidget *frame = nuvoCentredColumn(content, style.contentMaxWidth);
    buildContent(content);
    m_scroll = nuvoTransparentScroll(frame);
    // Parented until the bootstrap shows it.
    m_scroll->setParent(this);
    m_scroll->hide();
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Emitted for each scroll step within the distance, not once per page, so the receiver has
        // to bear repeated requests while a load is running. Content too short to scroll sends no
        // such steps; there the button at the end of the list asks for more.
        if (std::max(0, m_scroll->verticalScrollBar()->maximum() - value) <= kInviteAutoLoadDistance && m_friendsState.hasMore)
            Q_EMIT loadMoreRequested();
    });
    m_viewModel->subscribe(this, [this](const InviteChatGroupFriendsState &) { render(); });
    // A remark set or changed elsewhere renames the friends at once.
    UserDisplayNameContext::onNamesChanged(this, [this] { render(); });
}

InviteChatGroupFriendsPage::~InviteChatGroupFriendsPage() = default;

// Creates the widgets that render() fills later; no state is read here, so it can run before
// anything has loaded.
void InviteChatGroupFriendsPage::buildContent(QWidget *content)
{
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    const NuvoTheme theme = NuvoTheme::light();
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(style.pageInset, style.pageInset, style.pageInset, style.pageInset + 12);
    column->setSpacing(style.gap);

    m_sources = new QWidget;
    auto *sourceColumn = new QVBoxLayout(m_sources);
    sourceColumn->setContentsMargins(0, 0, 0, 0);
    QLabel *caption = inviteLabel(style.cardTitle, QStringLiteral("chat_group_invite_sources_title"));
    caption->setText(QStringLiteral("从群聊中添加"));
    sourceColumn->addWidget(caption);
    // The rows have a layout of their own, so render() can empty it without touching the caption
    // above.
    m_sourceRows = new QVBoxLayout;
    sourceColumn->addLayout(m_sourceRows);
    column->addWidget(m_sources);

    m_searchBox = new GroupFriendSearchBox(QStringLiteral("chat_group_invite_search_box"));
    column->addWidget(m_searchBox);
    connect(m_searchBox, &GroupFriendSearchBox::searchRequested, this, &InviteChatGroupFriendsPage::searchRequested);
    // Typing only filters the friends already loaded, by way of render(); asking the provider for
    // others waits for searchRequested.
    connect(m_searchBox, &GroupFriendSearchBox::textEdited, this, [this] { render(); });

    m_limit = inviteLabel(style.note, QStringLiteral("chat_group_invite_limit"));
    column->addWidget(m_limit);
    m_exclusionLine = inviteLabel(style.note, QStringLiteral("chat_group_invite_exclusions"));
    column->addWidget(m_exclusionLine);
    m_empty = inviteLabel(style.body, QStringLiteral("chat_group_invite_empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    column->addWidget(m_empty);
    m_friends = new GroupInviteeList;
    m_friends->setManagedNote(QStringLiteral("来自管理群"));
    // The exclusions are read through the page at the moment of the click, so a toggle is judged
    // by the latest ones.
    connect(m_friends, &GroupInviteeList::toggleRequested, this,
        [this](qint64 userId) { m_viewModel->toggle(userId, m_exclusions); });
    column->addWidget(m_friends);
    m_more = new QPushButton(QStringLiteral("加载更多好友"));
    m_more->setObjectName(QStringLiteral("chat_group_invite_friend_load_more"));
    // The same signal as from the scroll bar, so both ways of loading more end in one handler.
    connect(m_more, &QPushButton::clicked, this, &InviteChatGroupFriendsPage::loadMoreRequested);
    column->addWidget(m_more, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

// Sends the present selection to the picker for one managed group and puts the returned list in
// its place. Does nothing while submitting, before the bootstrap has loaded or when the user may
// not draw on managed groups.
void InviteChatGroupFriendsPage::openManagedGroup(const ChatGroupSummary &group)
{
    const InviteChatGroupFriendsState &state = m_viewModel->state();
    // hasValue() has to be tested before value() is called; the order of these conditions matters.
    if (!m_router || !state.bootstrap.hasValue() || state.submitting || !state.bootstrap.value().canUseManagedGroupSources())
        return;
    const ChatGroupInviteBootstrapData &data = state.bootstrap.value();
    ManagedGroupMemberPickerArgs args;
    args.group = group;
    args.initialSelection = state.selection;
    args.currentUserId = data.currentUserId;
    args.maxSelectionCount = data.maxSelectionCount();
    // A snapshot: exclusions that arrive while the picker is open do not change this set, so the
    // callback passes the present ones again.
    args.excludedUserIds = QSet<qint64>(m_exclusions.excludedUserIds.begin(), m_exclusions.excludedUserIds.end());
    const QPointer<InviteChatGroupFriendsPage> self(this);
    fireAndForget(invitePickFromManaged(m_router, std::move(args), [self](const QList<ChatGroupInvitee> &picked) {
        // The exclusions as they are when the picker closes.
        if (self)
            self->m_viewModel->replaceSelection(picked, self->m_exclusions);
    }));
}

void InviteChatGroupFriendsPage::setFriends(const ChatGroupFriendCandidatesState &friends)
{
    m_friendsState = friends;
    render();
}

// Stored first, because dropping excluded people from the selection can change the view model's
// state and so run render() from within, which must already see the new exclusions. The call at
// the end is still needed: the selection may stay as it was while the note and the list of friends
// change.
void InviteChatGroupFriendsPage::setExclusions(const ChatGroupInviteExclusionsState &exclusions)
{
    m_exclusions = exclusions;
    m_viewModel->removeExcluded(exclusions);
    render();
}

// Recomputes the page from the view model's state, m_friendsState and m_exclusions. The submit
// button and the spinner are set before the early returns. The rest is left untouched while there
// is no bootstrap or the user may not invite, as a message then stands in place of the content.
void InviteChatGroupFriendsPage::render()
{
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    const InviteChatGroupFriendsState &state = m_viewModel->state();
    m_submit->setText(QStringLiteral("邀请(%1)").arg(state.selection.size()));
    m_submit->setVisible(!state.submitting);
    m_busy->setVisible(state.submitting);
    // Submitting needs a loaded bootstrap and at least one person selected, and is blocked while
    // an earlier submission runs.
    m_submit->setEnabled(state.bootstrap.hasValue() && !state.selection.isEmpty() && !state.submitting);
    if (!state.bootstrap.hasValue()) {
        // An error counts only while no load is running, so a retry shows the loading state and
        // not the old failure.
        if (state.bootstrap.hasError() && !state.bootstrap.isLoading())
            m_body->showError(QStringLiteral("邀请好友列表加载失败"));
        else
            m_body->showLoading();
        return;
    }
    const ChatGroupInviteBootstrapData &data = state.bootstrap.value();
    if (!data.canInvite()) {
        m_body->showNotice(QStringLiteral("仅 active 群成员可以邀请好友"));
        return;
    }
    m_body->showContent(m_scroll);
    const ChatGroupInviteExclusionScope scope = data.exclusionScope();
    if (m_scope != scope) {
        // Stored before the signal goes out. A listener may answer at once with setExclusions(),
        // which renders again; with the old scope still in place, that pass would emit the signal
        // anew, and so on without end.
        m_scope = scope;
        Q_EMIT scopeReady(scope);
    }
    const bool managed = data.canUseManagedGroupSources();
    m_sources->setVisible(managed);
    // takeAt() returns null once the layout is empty, which ends the loop. Deleting an item does
    // not delete its widget, so the widget has to go first, while the item can still name it;
    // otherwise old tiles would stay on the page.
    while (QLayoutItem *item = m_sourceRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (managed) {
        if (data.managedGroups.isEmpty()) {
            QLabel *none = inviteLabel(style.note, QStringLiteral("chat_group_invite_no_sources"));
            none->setText(QStringLiteral("暂无其他可作为成员来源的管理群"));
            m_sourceRows->addWidget(none);
        }
        for (const ChatGroupSummary &group : data.managedGroups) {
            auto *tile = new QPushButton(QStringLiteral("%1  ·  %2 位 active 成员").arg(group.name).arg(group.memberCount));
            tile->setObjectName(QStringLiteral("invite_source_group_%1").arg(group.id));
            tile->setFont(style.name.font);
            tile->setFlat(true);
            tile->setCursor(Qt::PointingHandCursor);
            tile->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; text-align: left;"
                                               " color: %1; padding: %2px 0; }")
                                    .arg(nuvoCssColor(style.name.color))
                                    .arg(style.rowPadding.top()));
            // The group is captured by value: the tile lives on after this pass, while the list it
            // came from can be replaced by a new state.
            connect(tile, &QPushButton::clicked, this, [this, group] { openManagedGroup(group); });
            m_sourceRows->addWidget(tile);
        }
    }
    const qint64 most = data.maxSelectionCount();
    // Below 1 the sentence about a full group stands alone. Otherwise the number is appended to
    // the wording for managers or plain members, so 5 places end the line in "最多再邀请 5 人".
    m_limit->setText(most < 1 ? QStringLiteral("群成员名额已满，暂时不能继续邀请")
                              : (managed ? QStringLiteral("可从 active 好友或管理群成员中选择；最多再邀请 ")
                                         : QStringLiteral("普通成员仅可选择自己的 active 好友；最多再邀请 "))
            + (most < 1 ? QString() : QStringLiteral("%1 人").arg(most)));
    QString exclusionText;
    QColor exclusionColor = style.note.color;
    // The first match wins: with validation left to the server neither loading nor failure is
    // mentioned, and a partial failure goes before loading. If none applies, the text stays empty
    // and the line is hidden.
    if (m_exclusions.serverValidationOnly) {
        exclusionText = QStringLiteral("不会读取完整群成员或待审核名单，是否重复由服务端提交时校验");
    } else if (m_exclusions.isLoading || m_exclusions.hasPartialFailure) {
        exclusionText = m_exclusions.hasPartialFailure ? QStringLiteral("部分排除名单同步失败，提交时仍由服务端做最终校验")
                                                       : QStringLiteral("正在后台同步已在群和待审核申请，不阻塞浏览候选");
        exclusionColor = style.warningText;
    }
    m_exclusionLine->setText(exclusionText);
    m_exclusionLine->setVisible(!exclusionText.isEmpty());
    m_exclusionLine->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(exclusionColor)));

    const QList<qint64> blocked = m_viewModel->blockedUserIds(m_exclusions);
    QList<FriendSummary> listed;
    // Keeps the order of the candidates and drops blocked people before the search text is
    // applied, so a search cannot bring them back.
    for (const FriendSummary &person : m_friendsState.items)
        if (!blocked.contains(person.userId))
            listed.append(person);
    // createChatGroupFriendRows() takes a creation draft, so the selection is put into a temporary
    // one. Only the owner and the invitees are filled in here, with the signed-in user as the
    // owner.
    ChatGroupCreationDraft selection;
    selection.ownerUserId = data.currentUserId;
    selection.selectedInvitees = state.selection;
    // Friends by the signed-in user's remark for them, else their nickname.
    const auto friendName = [this](const FriendSummary &person) {
        UserDisplayNameArgs args;
        args.userId = person.userId;
        return UserDisplayNameContext::userName(this, person.nickname, args);
    };
    const QList<ChatGroupFriendRow> rows = createChatGroupFriendRows(listed, selection, m_searchBox->lineEdit()->text(), friendName);
    // While the candidates load, the list is emptied and the empty text below stays hidden too, so
    // an unanswered search does not read as having no friends.
    m_friends->setRows(m_friendsState.isLoading ? QList<ChatGroupFriendRow> {} : rows);
    // The list is disabled as a whole, so with no places left or during a submission a tap can
    // neither add nor remove anyone.
    m_friends->setEnabled(most > 0 && !state.submitting);
    m_empty->setVisible(!m_friendsState.isLoading && rows.isEmpty());
    m_empty->setText(m_friendsState.isLoading ? QString()
            : managed                         ? QStringLiteral("暂无可直接选择的 active 好友，可从管理群选择成员")
                                              : QStringLiteral("暂无可邀请的 active 好友"));
    // Hidden while a load runs, which keeps a second click from asking again. After a failure the
    // error message becomes the label, and the same click serves as the retry.
    m_more->setVisible(!m_friendsState.isLoading && !m_friendsState.isLoadingMore && m_friendsState.hasMore);
    m_more->setText(m_friendsState.errorMessage.value_or(QStringLiteral("加载更多好友")));
}

// Builds the page for one group and connects its signals to the shared candidate and exclusion
// providers. The lambdas keep the container's address, so it has to outlive the router's use of
// them.
void InviteChatGroupFriendsPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<AppRouter> owner(&router);
    ProviderContainer *providers = &container;
    router.registerPage(kPattern, [owner, providers](const RouteState &state) -> QWidget * {
        const std::optional<qint64> groupId = state.integerId(QStringLiteral("chat_group_id"));
        // A missing id or one below 1 builds no page.
        if (!groupId || *groupId < 1)
            return nullptr;
        InviteChatGroupFriendsViewModel::Dependencies deps = InviteChatGroupFriendsViewModel::dependenciesFrom(*providers);
        // Closes the page with true as the result of its push; gives false if the router is
        // already gone.
        deps.close = [owner] { return owner && owner->pop(QVariant(true)); };
        auto *viewModel = new InviteChatGroupFriendsViewModel(std::move(deps), *groupId);
        auto *page = new InviteChatGroupFriendsPage(viewModel, owner);
        // The view model's messages pass through this guarded pointer, so one that comes after the
        // page is gone is dropped.
        const QPointer<InviteChatGroupFriendsPage> alive(page);
        viewModel->setToastSink([alive](const QString &message, ToastKind kind) {
            if (alive)
                NuvoToast::show(alive, message, NuvoToast::typeFor(kind));
        });
        connect(page, &InviteChatGroupFriendsPage::searchRequested, page, [providers](const QString &keyword) {
            fireAndForget(providers->read(chatGroupFriendCandidatesProvider.notifier())->search(keyword));
        });
        connect(page, &InviteChatGroupFriendsPage::loadMoreRequested, page, [providers] {
            fireAndForget(providers->read(chatGroupFriendCandidatesProvider.notifier())->loadMore());
        });
        // The page is used unguarded inside, but it is also the connection's context object, so Qt
        // ends the connection with it.
        connect(page, &InviteChatGroupFriendsPage::scopeReady, page, [providers, page](const ChatGroupInviteExclusionScope &scope) {
            providers->listen(page, chatGroupInviteExclusionsProvider(scope),
                [page](const ChatGroupInviteExclusionsState &value) { page->setExclusions(value); }, true);
        });
        providers->listen(page, chatGroupFriendCandidatesProvider,
            [page](const ChatGroupFriendCandidatesState &value) { page->setFriends(value); }, true);
        // Started last, when all connections are in place: the bootstrap leads to scopeReady,
        // which is not repeated for an unchanged scope, so a listener added later would miss it.
        fireAndForget(viewModel->load());
        return page;
    });
}
