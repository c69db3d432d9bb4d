/*
 * Shows the page on which a user picks friends and starts a group chat. registerPages() builds it
 * with its view model, sends its signals to the providers and feeds their values into the four
 * setters. Each setter stores its value and redraws from everything stored, together with the view
 * model's own state. The user's actions go to the view model or leave as signals. The creation
 * policy is part of the bootstrap data, so completing, toggling a friend and opening a managed
 * group do nothing until that has a value.
 */
#include "pages/messages/create_chat_group_page.h"

#include "api/client/api_exception.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_app_bar_text_action.h"
#include "components/common/nuvo_centred_column.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_input_decoration.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_network_image.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/common/nuvo_spinner.h"
#include "components/common/nuvo_toast.h"
#include "components/messages/group_friend_search_box.h"
#include "components/messages/group_invitee_list.h"
#include "components/messages/group_invitee_picker_style.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "managers/qn_user_manager.h"
#include "managers/qn_user_providers.h"
#include "platform/media/image_picker.h"
#include "platform/media/image_picker_provider.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "services/im/im_connection_providers.h"
#include "stores/groups/chat_group_creation_draft_providers.h"
#include "stores/groups/group_override_providers.h"
#include "viewmodels/messages/create_chat_group_bootstrap_providers.h"
#include "stores/messages/user_display_name_context.h"
#include "viewmodels/messages/create_chat_group_rows.h"
#include "viewmodels/messages/create_chat_group_view_model.h"
#include "viewmodels/messages/managed_group_member_picker_view_model.h"
#include "constants/routes/app_routes.h"
#include "stores/groups/chat_group_creation_draft_controller.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainterPath>
#include <QRegion>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

namespace {

// Distance from the end of the scroll range, in scroll bar units, at which the next friends are
// requested.
constexpr int kCreateGroupAutoLoadDistance = 320;

QLabel *createGroupLabel(const NuvoTextStyle &text, const QString &name, QWidget *parent = nullptr)
{
    auto *label = new NuvoLabel(parent);
    label->setObjectName(name);
    label->setFont(text.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(text.color)));
    label->setWordWrap(true);
    return label;
}

QWidget *createGroupCard(const QString &name)
{
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    auto *card = new QWidget;
    card->setObjectName(name);
    // Lets a plain QWidget paint the background and rounded corners from its style sheet. The rule
    // selects by object name, so widgets inside the card do not pick it up.
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: %3px; }")
                            .arg(name, nuvoCssColor(style.surface))
                            .arg(style.cardRadius));
    return card;
}

// Picks members of a managed group for the draft: the picker gets the present selection and hands back the
// whole new one, which replaces it; a picker left by its back button changes nothing.
QCoro::Task<void> createGroupPickFromManaged(QPointer<AppRouter> router, QPointer<CreateChatGroupViewModel> viewModel,
    ManagedGroupMemberPickerArgs args, ChatGroupCreationPolicy policy)
{
    // The path is made first because args is moved away on the next line. The router must be
    // non-null on entry; openManagedGroup() tests it just before the call.
    const QString location = AppRoutes::chatGroupMemberPickerPath(args.group.id);
    const QVariant picked = co_await router->push(location, QVariant::fromValue(std::move(args)));
    // The page and its view model can be destroyed while the picker is open, so the pointer is
    // tested again after the wait.
    if (!viewModel || !picked.canConvert<QList<ChatGroupInvitee>>())
        co_return;
    co_await viewModel->replaceInvitees(picked.value<QList<ChatGroupInvitee>>(), policy);
}

} // namespace

// Returns without effect while a group is being created or while draft, policy or router is
// missing, since the picker's arguments are put together from them. The limit passed on is the one
// render() uses to colour the hint.
void CreateChatGroupPage::openManagedGroup(const ChatGroupSummary &group)
{
    const std::optional<ChatGroupCreationPolicy> rules = policy();
    if (m_viewModel->state().creating || !m_draft.hasValue() || !rules || !m_router)
        return;
    ManagedGroupMemberPickerArgs args;
    args.group = group;
    args.initialSelection = m_draft.value().selectedInvitees;
    args.currentUserId = m_draft.value().ownerUserId;
    args.maxSelectionCount = chatGroupInviteeLimit(*rules);
    fireAndForget(createGroupPickFromManaged(m_router, m_viewModel, std::move(args), *rules));
}

QLineEdit *CreateChatGroupPage::searchField() const
{
    return m_searchBox->lineEdit();
}

// Takes ownership of the view model by making it a child, so it must come from new and have no
// other owner. The widgets are built before the subscription at the end, because render() touches
// nearly all of them.
CreateChatGroupPage::CreateChatGroupPage(CreateChatGroupViewModel *viewModel, QPointer<AppRouter> router, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_router(std::move(router))
{
    setObjectName(QStringLiteral("create_chat_group_page"));
    m_viewModel->setParent(this);
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    const NuvoTheme theme = NuvoTheme::light();
    NuvoScreenFrameOptions frameOptions;
    frameOptions.title = QStringLiteral("发起群聊");
    frameOptions.background = style.pageBackground;
    NuvoScreenFrame *screen = NuvoScreenFrame::on(this, std::move(frameOptions));
    NuvoSecondaryAppBar *bar = screen->appBar();
    bar->setLeadingTooltip(QStringLiteral("返回"));
    connect(bar, &NuvoSecondaryAppBar::leadingPressed, this, &CreateChatGroupPage::goBack);
    m_complete = new NuvoAppBarTextAction(QStringLiteral("完成(0)"));
    m_complete->setObjectName(QStringLiteral("create_chat_group_complete"));
    connect(m_complete, &QPushButton::clicked, this, &CreateChatGroupPage::complete);
    bar->addAction(m_complete);
    m_busy = new NuvoSpinner(18, 2, theme.colors().accent);
    m_busy->setObjectName(QStringLiteral("create_chat_group_busy"));
    m_busy->hide();
    bar->addAction(m_busy);

    // render() switches by index: the refusal goes in first and is page 0, the scrollable content
    // is page 1. Adding a page before them would shift both.
    m_stack = new QStackedWidget;
    auto *denied = new QWidget;
    auto *deniedColumn = new QVBoxLayout(denied);
    deniedColumn->addStretch(1);
    auto *lock = new NuvoLabel;
    lock->setAlignment(Qt::AlignCenter);
    lock->setPixmap(NuvoIcons::icon(NuvoIconShape::Info, theme.colors().muted, 48).pixmap(48, 48));
    deniedColumn->addWidget(lock);
    m_deniedText = createGroupLabel(style.body, QStringLiteral("create_chat_group_denied"));
    m_deniedText->setAlignment(Qt::AlignCenter);
    deniedColumn->addWidget(m_deniedText);
    deniedColumn->addStretch(2);
    m_stack->addWidget(denied);

    m_page = new QWidget;
    QWidget *frame = nuvoCentredColumn(m_page, style.contentMaxWidth);
    buildContent(m_page);
    m_scroll = nuvoTransparentScroll(frame);
    m_scroll->setObjectName(QStringLiteral("create_chat_group_scroll"));
    m_stack->addWidget(m_scroll);
    screen->setBody(m_stack);

    // Measures how much is left below the view: with a maximum of 1000 and a value of 680 that is
    // 320, which is just close enough to ask for more.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_scroll->verticalScrollBar()->maximum() - value <= kCreateGroupAutoLoadDistance && m_friendsState.hasMore)
            Q_EMIT loadMoreRequested();
    });
    // The state handed in is ignored, because render() reads it from the view model again along
    // with the values stored by the setters.
    m_viewModel->subscribe(this, [this](const CreateChatGroupState &) { render(); });
    // A remark set or changed elsewhere renames the friends at once.
    UserDisplayNameContext::onNamesChanged(this, [this] { render(); });
}

// The view model is a child of this page and so still exists here: QObject deletes children only
// after this body has run.
CreateChatGroupPage::~CreateChatGroupPage()
{
    // A later visit resumes from the draft, never from this page's authorization.
    m_viewModel->dropKeptAuthorization();
}

// Creates the rows once, from top to bottom. The render methods later show, hide and fill them;
// only the managed group tiles are made anew.
void CreateChatGroupPage::buildContent(QWidget *content)
{
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    const NuvoTheme theme = NuvoTheme::light();
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(style.pageInset, style.pageInset, style.pageInset, style.pageInset);
    column->setSpacing(style.gap);

    // The group's picture, offered once the group has its first two people.
    m_avatarRow = createGroupCard(QStringLiteral("create_chat_group_avatar_row"));
    auto *avatarLine = new QHBoxLayout(m_avatarRow);
    avatarLine->setContentsMargins(style.cardPadding, style.cardPadding, style.cardPadding, style.cardPadding);
    avatarLine->setSpacing(style.gap);
    auto *avatarBox = new QWidget(m_avatarRow);
    avatarBox->setObjectName(QStringLiteral("create_chat_group_avatar_box"));
    avatarBox->setFixedSize(64, 64);
    avatarBox->setAttribute(Qt::WA_StyledBackground);
    avatarBox->setStyleSheet(QStringLiteral("#create_chat_group_avatar_box { background: %1; border-radius: 12px; }")
                                 .arg(nuvoCssColor(style.avatarPlaceholder)));
    // Picture, button and spinner share one grid cell and so lie on top of each other. Later
    // children are drawn above earlier ones, which lets the button take clicks over the picture
    // and keeps the spinner visible above both.
    auto *stacked = new QGridLayout(avatarBox);
    stacked->setContentsMargins(0, 0, 0, 0);
    NuvoNetworkImageOptions imageOptions;
    imageOptions.fit = NuvoBoxFit::Cover;
    imageOptions.cacheWidth = 128;
    m_avatarImage = new NuvoNetworkImage(imageOptions, avatarBox);
    m_avatarImage->setFixedSize(64, 64);
    // A border radius in the box's style sheet does not clip its children, so the picture gets a
    // mask of its own with the same radius of 12.
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, 64, 64), 12, 12);
    m_avatarImage->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    stacked->addWidget(m_avatarImage, 0, 0);
    m_avatarPick = new QToolButton(avatarBox);
    m_avatarPick->setObjectName(QStringLiteral("create_chat_group_avatar_pick"));
    m_avatarPick->setAutoRaise(true);
    m_avatarPick->setFixedSize(64, 64);
    m_avatarPick->setIconSize(QSize(28, 28));
    m_avatarPick->setCursor(Qt::PointingHandCursor);
    connect(m_avatarPick, &QToolButton::clicked, this, [this] { fireAndForget(m_viewModel->pickAndUploadAvatar()); });
    stacked->addWidget(m_avatarPick, 0, 0);
    m_avatarBusy = new NuvoSpinner(24, 2.5, style.accent, avatarBox);
    stacked->addWidget(m_avatarBusy, 0, 0, Qt::AlignCenter);
    avatarLine->addWidget(avatarBox);
    auto *avatarTexts = new QVBoxLayout;
    avatarTexts->setSpacing(4);
    m_avatarTitle = createGroupLabel(style.cardTitle, QStringLiteral("create_chat_group_avatar_title"), m_avatarRow);
    avatarTexts->addWidget(m_avatarTitle);
    m_avatarNote = createGroupLabel(style.note, QStringLiteral("create_chat_group_avatar_note"), m_avatarRow);
    avatarTexts->addWidget(m_avatarNote);
    avatarLine->addLayout(avatarTexts, 1);
    m_avatarRemove = new QToolButton(m_avatarRow);
    m_avatarRemove->setObjectName(QStringLiteral("create_chat_group_avatar_remove"));
    m_avatarRemove->setToolTip(QStringLiteral("移除群头像"));
    m_avatarRemove->setAutoRaise(true);
    m_avatarRemove->setIcon(NuvoIcons::icon(NuvoIconShape::Close, theme.colors().muted, 18));
    connect(m_avatarRemove, &QToolButton::clicked, this, [this] { fireAndForget(m_viewModel->removeAvatar()); });
    avatarLine->addWidget(m_avatarRemove);
    m_avatarRow->hide();
    column->addWidget(m_avatarRow);

    QWidget *groups = createGroupCard(QStringLiteral("create_chat_group_managed_groups"));
    auto *groupColumn = new QVBoxLayout(groups);
    groupColumn->setContentsMargins(style.cardPadding, style.cardPadding, style.cardPadding, style.cardPadding);
    groupColumn->addWidget(createGroupLabel(style.cardTitle, QStringLiteral("create_chat_group_groups_title"), groups));
    // The title label was added without keeping a pointer, so it is fetched back as the first item
    // of the column. It has to stay first, or the text lands on another widget or the cast gives
    // null.
    qobject_cast<QLabel *>(groupColumn->itemAt(0)->widget())->setText(QStringLiteral("从群聊中添加"));
    m_groupsState = createGroupLabel(style.note, QStringLiteral("create_chat_group_groups_state"), groups);
    groupColumn->addWidget(m_groupsState);
    m_groupsRetry = new QPushButton(QStringLiteral("重试"), groups);
    m_groupsRetry->setObjectName(QStringLiteral("create_chat_group_groups_retry"));
    connect(m_groupsRetry, &QPushButton::clicked, this, &CreateChatGroupPage::bootstrapRetryRequested);
    groupColumn->addWidget(m_groupsRetry, 0, Qt::AlignLeft);
    m_groupRows = new QVBoxLayout;
    m_groupRows->setSpacing(0);
    groupColumn->addLayout(m_groupRows);
    column->addWidget(groups);

    m_searchBox = new GroupFriendSearchBox(QStringLiteral("create_chat_group_search_box"));
    column->addWidget(m_searchBox);
    // The box drives two kinds of search: this signal leaves the page and asks the provider for
    // matches, while each edit below only filters the friends already loaded.
    connect(m_searchBox, &GroupFriendSearchBox::searchRequested, this, &CreateChatGroupPage::searchRequested);
    connect(m_searchBox, &GroupFriendSearchBox::textEdited, this, [this] { renderFriends(); });

    m_hint = createGroupLabel(style.note, QStringLiteral("create_chat_group_hint"));
    column->addWidget(m_hint);
    m_listState = createGroupLabel(style.body, QStringLiteral("create_chat_group_list_state"));
    m_listState->setAlignment(Qt::AlignCenter);
    column->addWidget(m_listState);
    m_listRetry = new QPushButton(QStringLiteral("重试"));
    m_listRetry->setObjectName(QStringLiteral("create_chat_group_list_retry"));
    // One button serves two failures. The test matches the one in renderFriends(), where a failed
    // draft is shown ahead of a failed friend list, so that the button retries what the text above
    // it names; change both together.
    connect(m_listRetry, &QPushButton::clicked, this, [this] {
        if (m_draft.hasError() && !m_draft.hasValue())
            Q_EMIT draftRetryRequested();
        else
            Q_EMIT friendsRetryRequested();
    });
    column->addWidget(m_listRetry, 0, Qt::AlignHCenter);
    m_friends = new GroupInviteeList;
    // The policy travels with each toggle, so a click that comes before the bootstrap has a value
    // is dropped.
    connect(m_friends, &GroupInviteeList::toggleRequested, this, [this](qint64 userId) {
        if (const std::optional<ChatGroupCreationPolicy> current = policy())
            fireAndForget(m_viewModel->toggleFriend(userId, *current));
    });
    column->addWidget(m_friends);
    m_more = new QPushButton(QStringLiteral("加载更多好友"));
    m_more->setObjectName(QStringLiteral("create_chat_group_more"));
    // Has two roles, as set up at the end of renderFriends(): it fetches the next friends while
    // there are more, and otherwise stands for a failed request and loads the list again.
    connect(m_more, &QPushButton::clicked, this, [this] {
        if (m_friendsState.hasMore)
            Q_EMIT loadMoreRequested();
        else
            Q_EMIT friendsRetryRequested();
    });
    column->addWidget(m_more, 0, Qt::AlignHCenter);
    m_moreBusy = new NuvoSpinner(20, 2, theme.colors().accent);
    column->addWidget(m_moreBusy, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

// Asks only whether there is a value, so rules already known stay in force even if the bootstrap
// is loading or has an error besides.
std::optional<ChatGroupCreationPolicy> CreateChatGroupPage::policy() const
{
    if (!m_bootstrap.hasValue())
        return std::nullopt;
    return m_bootstrap.value().policy;
}

// The setters can be called in any order, since render() copes with a draft or bootstrap that has
// no value yet.
void CreateChatGroupPage::setEligible(bool eligible)
{
    m_eligible = eligible;
    render();
}

void CreateChatGroupPage::setDraft(const AsyncValue<ChatGroupCreationDraft> &draft)
{
    m_draft = draft;
    render();
}

// Redraws the friend list alone, because nothing in the other sections depends on this state.
void CreateChatGroupPage::setFriends(const ChatGroupFriendCandidatesState &friends)
{
    m_friendsState = friends;
    renderFriends();
}

void CreateChatGroupPage::setBootstrap(const AsyncValue<CreateChatGroupBootstrapData> &bootstrap)
{
    m_bootstrap = bootstrap;
    render();
}

void CreateChatGroupPage::render()
{
    // An unknown policy is no refusal: until the bootstrap has a value the content is shown, with
    // the complete button disabled.
    const bool refused = m_bootstrap.hasValue() && m_bootstrap.value().policy.canCreate == false;
    if (!m_eligible || refused) {
        m_deniedText->setText(!m_eligible ? QStringLiteral("当前账号暂时无法发起群聊") : QStringLiteral("当前账号没有发起群聊权限"));
        m_stack->setCurrentIndex(0);
        // Button and spinner sit in the app bar, outside the stack, so switching the page does not
        // hide them.
        m_complete->hide();
        m_busy->hide();
        return;
    }
    m_stack->setCurrentIndex(1);
    const bool creating = m_viewModel->state().creating;
    m_busy->setVisible(creating);
    m_complete->setVisible(!creating);
    const std::optional<ChatGroupCreationDraft> &draft = m_draft.maybeValue();
    const qint64 count = draft ? draft->selectedInvitees.size() : 0;
    const std::optional<ChatGroupCreationPolicy> current = policy();
    // The draft already carries the id of a created group, so the button offers to go on into it
    // and the number of invitees no longer matters. The policy is still required, as complete()
    // passes it on.
    if (draft && draft->createdGroupId) {
        m_complete->setText(QStringLiteral("继续进入"));
        m_complete->setEnabled(current.has_value());
    } else {
        m_complete->setText(QStringLiteral("完成(%1)").arg(count));
        // Two invitees are the least, whatever the policy says: with one picked the button reads
        // 完成(1) and stays disabled, with two it reads 完成(2) and depends on the policy accepting
        // that count.
        m_complete->setEnabled(draft && current && count >= 2 && current->acceptsInviteeCount(count));
    }
    if (current) {
        const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
        // Reaching the limit is still fine. With a limit of 10, ten invitees keep the normal
        // colour and the eleventh turns the hint to the error colour.
        const bool over = count > chatGroupInviteeLimit(*current);
        m_hint->setText(createChatGroupPolicyHint(*current));
        m_hint->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(over ? style.errorText : style.note.color)));
    } else {
        m_hint->setText(QString());
    }
    renderAvatar();
    renderManagedGroups();
    renderFriends();
}

void CreateChatGroupPage::renderAvatar()
{
    const std::optional<ChatGroupCreationDraft> &draft = m_draft.maybeValue();
    // Uses the same minimum of two invitees as the complete button, so the row disappears again
    // when the selection falls below it.
    m_avatarRow->setVisible(draft && draft->selectedInvitees.size() >= 2);
    if (!draft)
        return;
    // A missing address and one of spaces alone both count as no picture.
    const QString url = draft->avatarUrl.value_or(QString()).trimmed();
    const bool has = !url.isEmpty();
    const bool uploading = m_viewModel->state().uploadingAvatar;
    const NuvoTheme theme = NuvoTheme::light();
    m_avatarImage->setVisible(has);
    if (has)
        m_avatarImage->setUrl(url);
    // The button lies above the picture and below the spinner, so its camera icon is removed
    // whenever either of them is showing. Clicks still work over a finished picture, which is how
    // it gets replaced.
    m_avatarPick->setIcon(has || uploading ? QIcon() : NuvoIcons::icon(NuvoIconShape::Camera, theme.colors().muted, 28));
    m_avatarPick->setEnabled(!uploading && !m_viewModel->state().creating);
    m_avatarPick->setAccessibleName(has ? QStringLiteral("更换群头像") : QStringLiteral("设置群头像"));
    m_avatarPick->setToolTip(nuvoPlainToolTip(m_avatarPick->accessibleName()));
    m_avatarBusy->setVisible(uploading);
    m_avatarTitle->setText(has ? QStringLiteral("群头像已上传") : QStringLiteral("设置群头像（可选）"));
    m_avatarNote->setText(uploading ? QStringLiteral("正在上传…") : QStringLiteral("点击头像从相册选择"));
    m_avatarRemove->setVisible(has && !uploading);
}

void CreateChatGroupPage::renderManagedGroups()
{
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    // takeAt() only takes the item out of the layout, so the tile and the item each have to be
    // deleted. Without the first delete the old tiles would stay on the card beside the new ones.
    while (QLayoutItem *item = m_groupRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Offered after any failed load, even when an earlier value still fills the list, and hidden
    // while a new attempt is running.
    m_groupsRetry->setVisible(m_bootstrap.hasError() && !m_bootstrap.isLoading());
    // The loading and error texts are for a bootstrap without a value. When a later load runs or
    // fails, the groups already known stay listed and can still be opened.
    if (m_bootstrap.isLoading() && !m_bootstrap.hasValue()) {
        m_groupsState->setText(QStringLiteral("正在加载…"));
        m_groupsState->show();
        return;
    }
    if (m_bootstrap.hasError() && !m_bootstrap.hasValue()) {
        m_groupsState->setText(QStringLiteral("管理群暂时加载失败，不影响选择好友"));
        m_groupsState->show();
        return;
    }
    const QList<ChatGroupSummary> groups = m_bootstrap.hasValue() ? m_bootstrap.value().managedGroups : QList<ChatGroupSummary> {};
    m_groupsState->setVisible(groups.isEmpty());
    m_groupsState->setText(QStringLiteral("暂无可作为成员来源的管理群"));
    for (const ChatGroupSummary &group : groups) {
        auto *tile = new QPushButton;
        tile->setObjectName(QStringLiteral("create_chat_group_source_%1").arg(group.id));
        tile->setFlat(true);
        tile->setCursor(Qt::PointingHandCursor);
        tile->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
        // The group is captured by value, because the list it comes from is a local that is gone
        // by the time of the click.
        connect(tile, &QPushButton::clicked, this, [this, group] { openManagedGroup(group); });
        auto *row = new QHBoxLayout(tile);
        row->setContentsMargins(0, style.rowPadding.top(), 0, style.rowPadding.bottom());
        auto *name = createGroupLabel(style.name, QStringLiteral("create_chat_group_source_name"), tile);
        name->setWordWrap(false);
        name->setText(group.name);
        row->addWidget(name, 1);
        auto *members = createGroupLabel(style.note, QStringLiteral("create_chat_group_source_count"), tile);
        members->setWordWrap(false);
        members->setText(QStringLiteral("%1人").arg(group.memberCount));
        row->addWidget(members);
        auto *chevron = new NuvoLabel(tile);
        chevron->setPixmap(NuvoIcons::icon(NuvoIconShape::ChevronRight, style.chevron, style.chevronSize)
                               .pixmap(style.chevronSize, style.chevronSize));
        row->addWidget(chevron);
        // The labels cover the button, so mouse events are let through them; the whole tile then
        // reacts as one button.
        for (QWidget *inside : { static_cast<QWidget *>(name), static_cast<QWidget *>(members), static_cast<QWidget *>(chevron) })
            inside->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A QPushButton works out its size from its own text and icon and ignores the layout
        // inside it. This one has neither, so the height is taken from the row.
        tile->setMinimumHeight(row->sizeHint().height());
        m_groupRows->addWidget(tile);
    }
}

void CreateChatGroupPage::renderFriends()
{
    const bool creating = m_viewModel->state().creating;
    m_friends->setEnabled(!creating);
    // Starts with the retry and more buttons hidden, then the first matching case wins: failed
    // draft, still waiting, failed list, and last the rows. Each early return depends on these two
    // lines for leaving no button behind from the previous call.
    m_listRetry->hide();
    m_more->hide();
    m_moreBusy->setVisible(m_friendsState.isLoadingMore);
    // A draft that is loading after an error does not count as waiting, so its failure text and
    // retry button can be shown by the next test.
    const bool waiting = (m_draft.isLoading() && !m_draft.hasError()) || m_friendsState.isLoading || !policy();
    if (m_draft.hasError() && !m_draft.hasValue()) {
        m_friends->setRows({});
        m_listState->setText(QStringLiteral("建群草稿暂时无法恢复"));
        m_listState->show();
        m_listRetry->show();
        return;
    }
    if (waiting) {
        m_friends->setRows({});
        m_listState->setText(QStringLiteral("正在加载…"));
        m_listState->show();
        return;
    }
    // An error takes the place of the list only when there is nothing to list. With friends
    // already loaded they stay, and the message moves to the button below them.
    if (m_friendsState.items.isEmpty() && m_friendsState.errorMessage) {
        m_friends->setRows({});
        m_listState->setText(*m_friendsState.errorMessage);
        m_listState->show();
        m_listRetry->show();
        return;
    }
    // Friends by the signed-in user's remark for them, else their nickname.
    const auto friendName = [this](const FriendSummary &person) {
        UserDisplayNameArgs args;
        args.userId = person.userId;
        return UserDisplayNameContext::userName(this, person.nickname, args);
    };
    // Reading the draft's value relies on the returns above: a draft that failed without a value,
    // or is loading for the first time, has already left.
    const QList<ChatGroupFriendRow> rows = createChatGroupFriendRows(
        m_friendsState.items, m_draft.value(), m_searchBox->lineEdit()->text(), friendName);
    m_friends->setRows(rows);
    if (rows.isEmpty()) {
        // Tells three empty results apart: no match among the friends loaded so far with more to
        // come, no match at all, and no friends to invite. Spaces alone do not count as a search.
        const bool searching = !m_searchBox->lineEdit()->text().trimmed().isEmpty();
        m_listState->setText(searching ? (m_friendsState.hasMore ? QStringLiteral("当前已加载好友中没有匹配项，可继续加载更多")
                                                                 : QStringLiteral("没有匹配的好友"))
                                       : QStringLiteral("还没有可邀请的好友\n请先添加好友，再发起群聊。"));
        m_listState->show();
    } else {
        m_listState->hide();
    }
    // While there are more friends the button carries the last error as its label, if there is
    // one, or else the usual text. If the list is complete but a request failed, the branch below
    // shows the message, and a click then loads the list again.
    if (!m_friendsState.isLoadingMore && m_friendsState.hasMore) {
        m_more->setText(m_friendsState.errorMessage.value_or(QStringLiteral("加载更多好友")));
        m_more->show();
    } else if (!m_friendsState.isLoadingMore && m_friendsState.errorMessage && !m_friendsState.items.isEmpty()) {
        m_more->setText(*m_friendsState.errorMessage);
        m_more->show();
    }
}

void CreateChatGroupPage::goBack()
{
    // pop() returning false means there is no page to go back to, for instance when this one was
    // opened directly, so the messages page is opened instead.
    if (m_router && !m_router->pop())
        m_router->go(QStringLiteral("/messages"));
}

void CreateChatGroupPage::complete()
{
    if (m_viewModel->state().creating || !m_draft.hasValue())
        return;
    // The policy is read at the moment of the click, so the view model gets the rules the page was
    // last drawn with.
    if (const std::optional<ChatGroupCreationPolicy> current = policy())
        fireAndForget(m_viewModel->complete(*current));
}

// Registers a builder that makes a new page and view model for each visit. The container is
// captured as a raw pointer and must outlive the router's use of the builder and the pages made by
// it; the router is held by QPointer, so callbacks that come late can see that it is gone.
void CreateChatGroupPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<AppRouter> owner(&router);
    ProviderContainer *providers = &container;
    router.registerPage(kLocation, [owner, providers](const RouteState &) -> QWidget * {
        CreateChatGroupViewModel::Dependencies deps = CreateChatGroupViewModel::dependenciesFrom(*providers);
        // The return value tells the view model whether navigation took place: false means the
        // router no longer exists. The receipt travels as route data, and without one an invalid
        // QVariant is sent.
        deps.enter = [owner](const QString &location, const std::optional<CreatedGroupConversationReceipt> &receipt) {
            if (!owner)
                return false;
            owner->go(location, receipt ? QVariant::fromValue(*receipt) : QVariant());
            return true;
        };
        deps.backToMessages = [owner] {
            if (owner && !owner->pop())
                owner->go(QStringLiteral("/messages"));
        };
        // Breaks a circle: the picker callback needs the page as its parent window, but the page
        // can only be built once the view model has its callbacks. The holder is shared now,
        // filled after the page exists, and reads null again once the page is destroyed.
        auto pageHolder = std::make_shared<QPointer<QWidget>>();
        // Captures belong to the lambda object and not to the running coroutine. They are used
        // only up to the co_await; after it the code touches nothing but the local file list.
        deps.pickAvatar = [providers, pageHolder]() -> QCoro::Task<std::optional<PickedImageFile>> {
            ImagePickRequest request;
            request.limit = 1;
            request.imageQuality = 88;
            request.maxSize = QSize(1280, 16384);
            request.title = QStringLiteral("选择群头像");
            request.nameFilter = QStringLiteral("图片 (*.png *.jpg *.jpeg *.webp)");
            // The local shared pointer keeps the picker alive while the coroutine waits for the
            // user's choice.
            const std::shared_ptr<ImagePicker> picker = providers->read(imagePickerProvider);
            if (!picker)
                co_return std::nullopt;
            const QList<PickedImageFile> files = co_await picker->pickImages(pageHolder->data(), std::move(request));
            // An empty list, as when nothing was chosen, becomes nullopt. Otherwise the first file
            // is the one wanted, as the request asked for a limit of 1.
            if (files.isEmpty())
                co_return std::nullopt;
            co_return files.front();
        };
        auto *viewModel = new CreateChatGroupViewModel(std::move(deps));
        auto *page = new CreateChatGroupPage(viewModel, owner);
        *pageHolder = page;
        const QPointer<CreateChatGroupPage> alive(page);
        // A message can arrive after the page has closed, for example from an upload still
        // running; it is then dropped.
        viewModel->setToastSink([alive](const QString &message, ToastKind kind) {
            if (alive)
                NuvoToast::show(alive, message, NuvoToast::typeFor(kind));
        });
        // The page is both sender and context object, so these connections end with it.
        connect(page, &CreateChatGroupPage::searchRequested, page, [providers](const QString &keyword) {
            fireAndForget(providers->read(chatGroupFriendCandidatesProvider.notifier())->search(keyword));
        });
        connect(page, &CreateChatGroupPage::loadMoreRequested, page, [providers] {
            fireAndForget(providers->read(chatGroupFriendCandidatesProvider.notifier())->loadMore());
        });
        connect(page, &CreateChatGroupPage::friendsRetryRequested, page, [providers] {
            fireAndForget(providers->read(chatGroupFriendCandidatesProvider.notifier())->refresh());
        });
        // Invalidating discards the provider's present value, and the outcome of the new load
        // comes back through the matching listener below.
        connect(page, &CreateChatGroupPage::bootstrapRetryRequested, page,
            [providers] { providers->invalidate(createChatGroupBootstrapProvider); });
        connect(page, &CreateChatGroupPage::draftRetryRequested, page,
            [providers] { providers->invalidate(chatGroupCreationDraftProvider); });
        // The listeners come last, so a value delivered at once meets a page whose view model,
        // toast sink and signals are already in place.
        providers->listen(page, createChatGroupEligibilityProvider, [page](const bool &eligible) { page->setEligible(eligible); }, true);
        providers->listen(page, createChatGroupBootstrapProvider,
            [page](const AsyncValue<CreateChatGroupBootstrapData> &value) { page->setBootstrap(value); }, true);
        providers->listen(page, chatGroupCreationDraftProvider,
            [page](const AsyncValue<ChatGroupCreationDraft> &value) { page->setDraft(value); }, true);
        providers->listen(page, chatGroupFriendCandidatesProvider,
            [page](const ChatGroupFriendCandidatesState &value) { page->setFriends(value); }, true);
        return page;
    });
}
