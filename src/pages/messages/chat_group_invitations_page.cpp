/*
 * Builds a two-tab page of group invitations, received on the first tab and sent on the second,
 * with a card for each entry. The view model owns the state. Clicks go to it as calls, and each
 * state it publishes comes back through render(), which switches existing widgets between buttons
 * and spinner instead of rebuilding cards. The card builders record those widgets by invitation
 * id, and that record is what links a card to later states. A panel above the received list
 * follows the progress of joining a group after an invitation, up to the button that opens the
 * chat. build() wires the page to navigation, toasts and the provider that asks for a reload.
 */
#include "pages/messages/chat_group_invitations_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_centred_column.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_paged_list.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/common/nuvo_secondary_tab_view.h"
#include "components/common/nuvo_spinner.h"
#include "components/common/nuvo_toast.h"
#include "components/messages/group_invitee_picker_style.h"
#include "constants/routes/route_state.h"
#include "constants/theme/nuvo_css.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "services/chat/chat_group_readiness_providers.h"
#include "services/push/social_invitation_refresh.h"
#include "stores/paging/paged_store.h"
#include "utils/page_navigation.h"
#include "viewmodels/messages/chat_group_invitations_view_model.h"
#include "viewmodels/messages/message_center_summary_providers.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

// Looks the status up in a table that is built on the first call and then reused. A status that is
// not in the table, including an empty one, gives "状态未知", so a new value still shows readable
// text.
QString invitationStatusLabel(const QString &status)
{
    static const QHash<QString, QString> labels {
        { QStringLiteral("pending"), QStringLiteral("待接受") },
        { QStringLiteral("accepted"), QStringLiteral("已接受") },
        { QStringLiteral("rejected"), QStringLiteral("已拒绝") },
        { QStringLiteral("canceled"), QStringLiteral("已撤回") },
        { QStringLiteral("expired"), QStringLiteral("已过期") },
        { QStringLiteral("superseded"), QStringLiteral("历史记录（已迁移）") },
    };
    return labels.value(status, QStringLiteral("状态未知"));
}

// The style sheet set here holds just the colour and ends with a semicolon, so a caller can append
// more declarations to it, as incomingCard() does. A caller that sets its own sheet replaces the
// colour too and has to give it again, as the badge does.
QLabel *invitationLabel(const NuvoTextStyle &text, const QString &value, QWidget *parent = nullptr)
{
    auto *label = new NuvoLabel(value, parent);
    label->setFont(text.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(text.color)));
    return label;
}

// The button is made without a parent, so the caller must put it in a layout, which gives it one.
// In the style strings the two colours fill %1 and %2 in one call, and the following arg() fills
// the lowest marker left, %3, with the radius. The markers and the calls must stay in step.
QPushButton *invitationButton(const QString &text, bool filled, const QString &name)
{
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(style.buttonHeight);
    button->setMinimumWidth(72);
    button->setStyleSheet(filled
            ? QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px; padding: 0 16px; }")
                  .arg(nuvoCssColor(style.accent), nuvoCssColor(style.onAccent))
                  .arg(style.buttonRadius)
            : QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: %3px;"
                             " padding: 0 16px; }")
                  .arg(nuvoCssColor(style.name.color), nuvoCssColor(style.divider))
                  .arg(style.buttonRadius));
    return button;
}

} // namespace

ChatGroupInvitationsPage::ChatGroupInvitationsPage(
    ChatGroupInvitationsViewModel *viewModel, PageNavigation *navigation, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_navigation(navigation)
{
    setObjectName(QStringLiteral("chat_group_invitations_page"));
    // The page takes ownership here, so the view model is deleted as a child of the page. The raw
    // pointers to it in the page's own handlers depend on this.
    m_viewModel->setParent(this);
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    NuvoScreenFrameOptions frameOptions;
    frameOptions.title = QStringLiteral("群申请");
    frameOptions.background = style.pageBackground;
    NuvoScreenFrame *screen = NuvoScreenFrame::on(this, std::move(frameOptions));
    screen->setNavigation(m_navigation);
    screen->setBackAction([this] { goBack(); });
    NuvoSecondaryAppBar *bar = screen->appBar();
    auto *refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("chat_group_invitations_refresh"));
    refresh->setToolTip(QStringLiteral("刷新申请"));
    refresh->setAutoRaise(true);
    refresh->setIcon(NuvoIcons::icon(NuvoIconShape::Refresh, style.name.color, 20));
    connect(refresh, &QToolButton::clicked, this, [this] { fireAndForget(m_viewModel->refreshSelected()); });
    bar->addAction(refresh);

    // The selected index is read from the view model, so the tab that opens first agrees with the
    // one build() took from the route.
    const int initial = m_viewModel->state().selected;
    m_tabs = new NuvoSecondaryTabView({ QStringLiteral("待处理"), QStringLiteral("已发出") },
        [this](int index) { return buildTab(index); }, initial);
    // Connected after the tab view is constructed with its initial index, so select() hears of
    // changes made from then on. The view model holds that initial index already.
    connect(m_tabs, &NuvoSecondaryTabView::currentChanged, m_viewModel, &ChatGroupInvitationsViewModel::select);
    screen->setBody(m_tabs);
    m_viewModel->subscribe(this, [this](const ChatGroupInvitationsState &state) { render(state); });
}

ChatGroupInvitationsPage::~ChatGroupInvitationsPage() = default;

// Builds the content of one tab: index 0 is the received list with its header, badge and join
// panel, and any other index is the sent list. The order matters: the list and the badge handler
// are attached to the store before start(), so they see the first change that loading makes, and
// render() comes last, when the widgets it touches exist.
QWidget *ChatGroupInvitationsPage::buildTab(int index)
{
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    // On a wide window the lists keep the pickers' width, in the middle.
    auto *tab = new QWidget;
    // The content is laid out in tab, but the centring frame around it is what gets returned.
    // Returning tab instead would lose the width limit.
    QWidget *frame = nuvoCentredColumn(tab, style.contentMaxWidth);
    auto *column = new QVBoxLayout(tab);
    column->setContentsMargins(style.pageInset, style.pageInset, style.pageInset, 0);
    column->setSpacing(style.gap);
    const bool incoming = index == 0;
    if (incoming) {
        auto *header = new QWidget;
        header->setObjectName(QStringLiteral("chat_group_invitation_header"));
        auto *row = new QHBoxLayout(header);
        row->setContentsMargins(0, 0, 0, 0);
        auto *accent = new QWidget;
        accent->setFixedSize(style.accentBarWidth, 16);
        accent->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(nuvoCssColor(style.accent)));
        row->addWidget(accent);
        row->addWidget(invitationLabel(style.cardTitle, QStringLiteral("入群审核")));
        m_badge = invitationLabel(style.note, QString());
        m_badge->setObjectName(QStringLiteral("chat_group_invitation_badge"));
        // Replaces the sheet from invitationLabel(), so the text colour is stated again beside the
        // background.
        m_badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: %3px; padding: 0 6px;")
                                   .arg(nuvoCssColor(style.accent), nuvoCssColor(style.onAccent))
                                   .arg(style.badgeRadius));
        // Stays hidden until the store reports a change with a count above zero.
        m_badge->hide();
        row->addWidget(m_badge);
        row->addStretch(1);
        column->addWidget(header);

        m_progress = new QWidget;
        m_progress->setObjectName(QStringLiteral("chat_group_invitation_join_progress"));
        // Lets the background and border of the style sheet be painted on this plain widget. The
        // sheet itself is set in render(), which selects the widget by the object name above, so
        // the two names must match.
        m_progress->setAttribute(Qt::WA_StyledBackground);
        auto *progressColumn = new QVBoxLayout(m_progress);
        progressColumn->setContentsMargins(style.cardPadding, style.cardPadding, style.cardPadding, style.cardPadding);
        m_progressGroup = invitationLabel(style.name, QString());
        progressColumn->addWidget(m_progressGroup);
        m_progressText = invitationLabel(style.note, QString());
        m_progressText->setObjectName(QStringLiteral("chat_group_invitation_join_text"));
        m_progressText->setWordWrap(true);
        progressColumn->addWidget(m_progressText);
        m_enter = invitationButton(QStringLiteral("进入群聊"), true, QStringLiteral("chat_group_invitation_enter"));
        connect(m_enter, &QPushButton::clicked, m_viewModel, &ChatGroupInvitationsViewModel::enterReadyGroup);
        progressColumn->addWidget(m_enter, 0, Qt::AlignLeft);
        m_manualRefresh = invitationButton(QStringLiteral("手动刷新"), false, QStringLiteral("chat_group_invitation_manual_refresh"));
        m_manualRefresh->setIcon(NuvoIcons::icon(NuvoIconShape::Refresh, style.name.color, 16));
        // Progress is read at the moment of the click, not captured when the tab is built, because
        // at that time there may be none. Without progress the click does nothing.
        connect(m_manualRefresh, &QPushButton::clicked, this, [this] {
            if (const auto &progress = m_viewModel->state().joinProgress)
                fireAndForget(m_viewModel->waitForMembership(progress->invitation));
        });
        progressColumn->addWidget(m_manualRefresh, 0, Qt::AlignLeft);
        m_progress->hide();
        column->addWidget(m_progress);
    }

    NuvoPagedListOptions<ChatGroupInvitationSummary> options;
    options.store = incoming ? m_viewModel->incoming() : m_viewModel->outgoing();
    options.itemBuilder = [this, incoming](const ChatGroupInvitationSummary &invitation) {
        return incoming ? incomingCard(invitation) : outgoingCard(invitation);
    };
    options.emptyLabel = incoming ? QStringLiteral("暂无待处理群邀请") : QStringLiteral("暂无发出的群邀请");
    options.padding = QMargins(0, 0, 0, style.gap);
    auto *list = new NuvoPagedList<ChatGroupInvitationSummary>(std::move(options));
    list->setObjectName(incoming ? QStringLiteral("chat_group_invitations_incoming") : QStringLiteral("chat_group_invitations_outgoing"));
    column->addWidget(list, 1);
    if (incoming) {
        // The handler below keeps a shared pointer to the store, so the store stays alive for as
        // long as the connection does. The connection ends with the page, its receiver.
        const std::shared_ptr<PagedStore> store = m_viewModel->incoming();
        connect(store.get(), &StateHolderBase::stateChanged, this, [this, store] {
            const qsizetype count = store->count();
            m_badge->setVisible(count > 0);
            // The text is capped to keep the badge narrow: a count of 99 shows "99", while 100 and
            // above show "99+". At zero the badge is hidden, so its "0" is not seen.
            m_badge->setText(count >= 100 ? QStringLiteral("99+") : QString::number(count));
        });
    }
    (incoming ? m_viewModel->incoming() : m_viewModel->outgoing())->start();
    // Applies the current state at once. A tab built after the last state change would otherwise
    // keep its initial look, with the join panel hidden, until the next change.
    render(m_viewModel->state());
    return frame;
}

// Shared frame of both kinds of card: avatar, group name and one line of text, with an optional
// widget at the right end of the row and another under it. Either may be null and is then left
// out; one that is given becomes a child of the card through the layout.
QWidget *ChatGroupInvitationsPage::cardFrame(const ChatGroupInvitationSummary &invitation, const QString &name,
    const QString &line, QWidget *trailing, QWidget *below)
{
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    auto *card = new QWidget;
    card->setObjectName(name);
    card->setAttribute(Qt::WA_StyledBackground);
    // The id selector limits the background and radius to the card itself. Without it the
    // declarations would pass to the labels and buttons inside. The name is used as the selector,
    // so it must be valid as a style sheet id.
    card->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: %3px; }")
                            .arg(name, nuvoCssColor(style.surface))
                            .arg(style.cardRadius));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(style.cardPadding, style.cardPadding, style.cardPadding, style.cardPadding);
    auto *row = new QHBoxLayout;
    auto *avatar = new NuvoLabel;
    avatar->setFixedSize(style.invitationAvatarSize, style.invitationAvatarSize);
    avatar->setAlignment(Qt::AlignCenter);
    // Half the side as radius makes the square a circle; a side of 40, for instance, gives a
    // radius of 20.
    avatar->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                              .arg(nuvoCssColor(style.avatarPlaceholder))
                              .arg(style.invitationAvatarSize / 2));
    avatar->setPixmap(NuvoIcons::icon(NuvoIconShape::People, style.avatarIcon, style.avatarIconSize)
                          .pixmap(style.avatarIconSize, style.avatarIconSize));
    row->addWidget(avatar);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *group = invitationLabel(style.name, invitation.groupName);
    group->setObjectName(QStringLiteral("chat_group_invitation_group_name"));
    texts->addWidget(group);
    QLabel *who = invitationLabel(style.note, line);
    texts->addWidget(who);
    row->addLayout(texts, 1);
    if (trailing)
        row->addWidget(trailing);
    column->addLayout(row);
    if (below)
        column->addWidget(below);
    return card;
}

// Makes both the button row and the spinner row and shows one of them. render() can then switch
// between the two by invitation id, without the list having to build the card again when a
// decision starts or ends.
QWidget *ChatGroupInvitationsPage::incomingCard(const ChatGroupInvitationSummary &invitation)
{
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    auto *below = new QWidget;
    auto *column = new QVBoxLayout(below);
    column->setContentsMargins(0, 0, 0, 0);
    QLabel *note = invitationLabel(style.note, QStringLiteral("附言：邀请你加入 %1").arg(invitation.groupName));
    // Appends to the colour set by invitationLabel(), so the note keeps its text colour and gains
    // a box.
    note->setStyleSheet(note->styleSheet() + QStringLiteral(" background: %1; border-radius: 6px; padding: 6px 8px;").arg(nuvoCssColor(style.noteBox)));
    note->setWordWrap(true);
    column->addWidget(note);
    auto *actions = new QWidget;
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    QPushButton *reject = invitationButton(QStringLiteral("拒绝"), false, QStringLiteral("chat_group_invitation_reject_%1").arg(invitation.id));
    QPushButton *accept = invitationButton(QStringLiteral("接受"), true, QStringLiteral("chat_group_invitation_accept_%1").arg(invitation.id));
    row->addWidget(reject);
    row->addWidget(accept);
    // The invitation is captured by value, because the parameter is a reference and the click
    // comes long after this method has returned.
    connect(reject, &QPushButton::clicked, this, [this, invitation] { fireAndForget(m_viewModel->decide(invitation, QStringLiteral("reject"))); });
    connect(accept, &QPushButton::clicked, this, [this, invitation] { fireAndForget(m_viewModel->decide(invitation, QStringLiteral("accept"))); });
    auto *busy = new QWidget;
    auto *busyRow = new QHBoxLayout(busy);
    busyRow->setContentsMargins(0, 0, 0, 0);
    busyRow->addStretch(1);
    busyRow->addWidget(new NuvoSpinner(16, 2, style.accent));
    busyRow->addWidget(invitationLabel(style.note, QStringLiteral("处理中")));
    column->addWidget(actions);
    column->addWidget(busy);
    // The card may be built while a decision on it is still running, for example when the list
    // rebuilds its items. Reading the state here makes such a card start with the spinner, not
    // with buttons that could be pressed again.
    const bool deciding = m_viewModel->state().deciding.contains(invitation.id);
    actions->setVisible(!deciding);
    busy->setVisible(deciding);
    // Inserting under an id that is already present replaces the old pair, so render() acts on the
    // card built last.
    m_incomingControls.insert(invitation.id, { actions, busy });
    return cardFrame(invitation, QStringLiteral("chat_group_invitation_%1").arg(invitation.id),
        QStringLiteral("%1 邀请你加入群聊").arg(invitation.counterpartNickname), nullptr, below);
}

// The withdraw button and its spinner are made only when the invitation says it can be cancelled.
// Otherwise the right end of the card stays empty and nothing is recorded, so render() has nothing
// to switch for it.
QWidget *ChatGroupInvitationsPage::outgoingCard(const ChatGroupInvitationSummary &invitation)
{
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    QWidget *trailing = nullptr;
    if (invitation.canCancelLegacy()) {
        trailing = new QWidget;
        auto *row = new QHBoxLayout(trailing);
        row->setContentsMargins(0, 0, 0, 0);
        auto *withdraw = new QPushButton(QStringLiteral("撤回"));
        withdraw->setObjectName(QStringLiteral("cancel_chat_group_invitation_%1").arg(invitation.id));
        withdraw->setFlat(true);
        withdraw->setCursor(Qt::PointingHandCursor);
        withdraw->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }").arg(nuvoCssColor(style.accent)));
        connect(withdraw, &QPushButton::clicked, this, [this, invitation] { fireAndForget(m_viewModel->cancel(invitation)); });
        auto *busy = new NuvoSpinner(16, 2, style.accent);
        row->addWidget(withdraw);
        row->addWidget(busy);
        // As with received cards, a cancellation that is already running must show its spinner
        // from the start.
        const bool cancelling = m_viewModel->state().cancelling.contains(invitation.id);
        withdraw->setVisible(!cancelling);
        busy->setVisible(cancelling);
        m_outgoingControls.insert(invitation.id, { withdraw, busy });
    }
    // Both values are filled in by one arg() call, so a nickname that itself contains "%2" is
    // shown as it is and does not swallow the status.
    return cardFrame(invitation, QStringLiteral("chat_group_invitation_%1").arg(invitation.id),
        QStringLiteral("邀请 %1 · %2").arg(invitation.counterpartNickname, invitationStatusLabel(invitation.status)),
        trailing, nullptr);
}

// Runs for each state the view model publishes and at the end of buildTab(). It may therefore run
// before the cards or the join panel exist, and repeating it with the same state changes nothing
// visible.
void ChatGroupInvitationsPage::render(const ChatGroupInvitationsState &state)
{
    for (auto it = m_incomingControls.begin(); it != m_incomingControls.end(); ++it) {
        const bool deciding = state.deciding.contains(it.key());
        if (it->buttons)
            it->buttons->setVisible(!deciding);
        if (it->busy)
            it->busy->setVisible(deciding);
    }
    for (auto it = m_outgoingControls.begin(); it != m_outgoingControls.end(); ++it) {
        const bool cancelling = state.cancelling.contains(it.key());
        if (it->buttons)
            it->buttons->setVisible(!cancelling);
        if (it->busy)
            it->busy->setVisible(cancelling);
    }
    // The join panel belongs to the received tab. Until buildTab(0) has made it there is nothing
    // more to update, for instance when the sent tab is built first.
    if (!m_progress)
        return;
    // Without progress the panel is hidden, but its old texts stay in it. They are overwritten
    // below before they matter again.
    if (!state.joinProgress) {
        m_progress->hide();
        return;
    }
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    const ChatGroupInvitationJoinProgress &progress = *state.joinProgress;
    m_progress->show();
    // The sheet is set anew on each pass because the border depends on the progress: the accent
    // colour once the chat can be entered, the divider colour before that.
    m_progress->setStyleSheet(QStringLiteral("#chat_group_invitation_join_progress { background: %1; border: 1px solid %2;"
                                             " border-radius: %3px; }")
                                  .arg(nuvoCssColor(style.surface),
                                      nuvoCssColor(progress.canEnterChat() ? style.accent : style.divider))
                                  .arg(style.cardRadius));
    m_progressGroup->setText(progress.invitation.groupName);
    m_progressText->setText(progress.statusText());
    m_enter->setVisible(progress.canEnterChat());
    // Three outcomes. While waiting and not yet able to enter, neither button shows. Once the chat
    // can be entered, only the enter button shows, even if waiting is still set. When waiting has
    // ended without entry, only manual refresh shows, and it starts the wait again.
    m_manualRefresh->setVisible(!progress.isWaiting && !progress.canEnterChat());
}

// Passes "/messages" as the place to go to when leaving. Does nothing when there is no navigation
// object.
void ChatGroupInvitationsPage::goBack()
{
    if (m_navigation)
        m_navigation->leaveOr(this, QStringLiteral("/messages"));
}

// Creates the view model and the page for a route. The view model has no owner until the page
// constructor adopts it, so the page must be made right after it.
QWidget *ChatGroupInvitationsPage::build(const RouteState &state, QPointer<PageNavigation> navigation, ProviderContainer &container)
{
    ProviderContainer *providers = &container;
    ChatGroupInvitationsViewModel::Dependencies deps = ChatGroupInvitationsViewModel::dependenciesFrom(container);
    // Navigation is held by a guarded pointer, since the view model may ask to enter a chat after
    // the navigation object has been destroyed. The request is then dropped.
    deps.enter = [navigation](const QString &location) {
        if (navigation)
            fireAndForget(navigation->push(location));
    };
    // Only the exact value "outgoing" gives 1; a missing or different value gives 0. So
    // "?tab=outgoing" opens the sent list and "?tab=incoming" the received one. The numbers must
    // match the order of the tab titles and the index test in buildTab().
    const int tab = state.queryValue(QStringLiteral("tab")) == QLatin1String("outgoing") ? 1 : 0;
    auto *viewModel = new ChatGroupInvitationsViewModel(std::move(deps), tab);
    auto *page = new ChatGroupInvitationsPage(viewModel, navigation);
    // Work started by the view model can finish late, so the toast sink checks this guarded
    // pointer and discards the message once the page is gone.
    const QPointer<ChatGroupInvitationsPage> alive(page);
    viewModel->setToastSink([alive](const QString &message, ToastKind kind) {
        if (alive)
            NuvoToast::show(alive, message, NuvoToast::typeFor(kind));
    });
    // A pushed invitation or notice reloads both lists.
    providers->listen(page, socialInvitationRefreshProvider, [viewModel](const int &) { viewModel->reloadLists(); });
    return page;
}
