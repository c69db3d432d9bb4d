/*
 * Runs one conversation screen, private or group: the views are built once and then redrawn from
 * ConversationPageState and shared providers when these report a change. User actions travel the
 * other way, from view signals into the state's holders, and the redraw follows from the state's
 * change signal. Leaving and opening settings run as coroutines, which check that the page still
 * exists before touching it after a wait. Order matters at both ends: the wiring uses widgets made
 * by buildLayout, and the destructor cuts the state's signals before tearing the state down.
 */
#include "pages/messages/conversation_page.h"

#include "api/im/friend_summary.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_spinner.h"
#include "components/common/nuvo_toast.h"
#include "components/messages/conversation_composer.h"
#include "components/messages/conversation_error.h"
#include "components/messages/conversation_frame_icons.h"
#include "components/messages/conversation_frame_style.h"
#include "components/messages/conversation_header.h"
#include "components/messages/conversation_history_header.h"
#include "components/messages/conversation_mention_panel.h"
#include "components/messages/group_input_restriction_banner.h"
#include "components/messages/group_notice_banner.h"
#include "components/messages/message_timeline_view.h"
#include "components/mine/mine_inline_notice.h"
#include "components/offline/offline_image_scope.h"
#include "constants/routes/app_routes.h"
#include "constants/routes/route_state.h"
#include "constants/theme/nuvo_theme.h"
#include "managers/qn_current_user_controller.h"
#include "managers/qn_user_providers.h"
#include "models/common/cursor_page.h"
#include "models/im/im_media_draft.h"
#include "models/im/im_user_presence.h"
#include "pages/messages/conversation_group_dialogs.h"
#include "pages/messages/conversation_group_timeline.h"
#include "pages/messages/conversation_page_actions.h"
#include "pages/messages/conversation_page_mentions.h"
#include "pages/messages/conversation_page_pins.h"
#include "pages/messages/conversation_page_sending.h"
#include "platform/lifecycle/app_foreground.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "services/im/chat_outgoing_copies.h"
#include "services/im/im_connection_controller.h"
#include "services/im/im_connection_providers.h"
#include "services/im/im_presence_providers.h"
#include "stores/friends/friend_list_providers.h"
#include "stores/groups/group_member_nickname_preference.h"
#include "stores/groups/group_override_providers.h"
#include "stores/messages/c2c_guard_providers.h"
#include "stores/messages/friend_conversation_remark_store.h"
#include "stores/messages/user_display_names.h"
#include "utils/clock.h"
#include "utils/page_navigation.h"
#include "viewmodels/messages/conversation_group_context_holder.h"
#include "viewmodels/messages/conversation_history_holder.h"
#include "viewmodels/messages/conversation_load_holder.h"
#include "viewmodels/messages/conversation_media_holder.h"
#include "viewmodels/messages/conversation_mention_controller.h"
#include "viewmodels/messages/conversation_page_context.h"
#include "viewmodels/messages/conversation_composer_media.h"
#include "viewmodels/messages/conversation_page_state.h"
#include "viewmodels/messages/conversation_page_texts.h"
#include "viewmodels/messages/conversation_recall_holder.h"
#include "viewmodels/messages/conversation_receipts_holder.h"
#include "viewmodels/messages/conversation_route_actions.h"
#include "viewmodels/messages/conversation_sender_profiles_holder.h"
#include "viewmodels/messages/conversation_sending_holder.h"
#include "viewmodels/messages/conversation_voice_holder.h"
#include "viewmodels/messages/group_read_state.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>

// Nothing is started here: startOnce starts the state on the first show, so a page that is never
// shown leaves it unstarted. Both navigation and clock may be null.
ConversationPage::ConversationPage(ProviderContainer &container, std::unique_ptr<ConversationPageState> state,
    PageNavigation *navigation, Clock *clock, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_navigation(navigation)
    , m_state(std::move(state))
{
    setObjectName(QStringLiteral("conversation_page"));
    // A QWidget subclass does not paint a style sheet background by itself; this attribute makes
    // it do so.
    setAttribute(Qt::WA_StyledBackground, true);
    // Must exist before buildLayout, which passes it to the composer.
    m_mentionController = new ConversationMentionController(this);
    buildLayout();
    connectState();
    new ConversationPageSending(*m_state, *m_mentionController, *m_composer, *m_timeline, *this);
    connectGroupContext();
    m_mentions = new ConversationPageMentions(
        *m_state, container, *m_mentionController, *m_mentionPanel, clock ? *clock : Clock::system(), this);
    m_pins = new ConversationPagePins(*m_state, container, *m_topSlot, *this, *m_timeline);
    // Draws the initial state; without it the views would stay as built until the first change
    // arrives.
    render();
}

ConversationPage::~ConversationPage()
{
    // The state goes first, while the views it may still signal to exist.
    m_presenceSubscription.close();
    // Every link from the state to the page and to what the page owns (its collaborators and their helpers).
    m_state->disconnect(this);
    // findChildren searches recursively by default, so helpers nested below the page's direct
    // children are covered as well.
    for (QObject *receiver : findChildren<QObject *>())
        m_state->disconnect(receiver);
    // Teardown follows the disconnects, so a change signal the state raises while ending no longer
    // runs render on a page that is being destroyed.
    m_state->teardown();
    m_state.reset();
}

// Valid once the constructor has finished: m_mentions is dereferenced unchecked, and so is m_pins
// in pinnedBanner.
ConversationMentionSearch *ConversationPage::mentionSearch() const
{
    return m_mentions->search();
}

GroupPinnedMessageBanner *ConversationPage::pinnedBanner() const
{
    return m_pins->banner();
}

// May be null; the page also works without a router and then counts as current while it is shown.
PageNavigation *ConversationPage::navigation() const
{
    return m_navigation.data();
}

// Reads the conversation from the path and the display values from the query. Only the exact kind
// "group" makes a group; any other value gives a one-to-one conversation. The group id, return
// target and creation receipt are filled for groups alone.
ConversationPageArgs ConversationPage::argsFrom(const RouteState &state)
{
    ConversationPageArgs args;
    const bool group = state.pathParameter(QStringLiteral("conversation_kind")) == QStringLiteral("group");
    // A missing id becomes an empty target id instead of failing, so the page still opens.
    const QString targetId = state.pathParameter(QStringLiteral("conversation_id")).value_or(QString());
    args.conversation = group ? ImConversationKey::group(targetId) : ImConversationKey::c2c(targetId);
    args.title = state.queryValue(QStringLiteral("title"));
    args.avatarUrl = state.queryValue(QStringLiteral("avatar_url"));
    if (group) {
        const std::optional<qint64> chatGroupId = state.queryInteger(QStringLiteral("chat_group_id"));
        // Ids below 1 are dropped, so chat_group_id=0 leaves chatGroupId unset. The reads that
        // need it, such as the nickname preference and the notice override, are then skipped.
        if (chatGroupId && *chatGroupId >= 1)
            args.chatGroupId = chatGroupId;
        args.returnTarget = AppRoutes::groupConversationReturnTarget(state.location);
        // Handed along by the create-group screen right after this user created the group.
        if (state.extra.canConvert<CreatedGroupConversationReceipt>())
            args.createdGroupReceipt = state.extra.value<CreatedGroupConversationReceipt>();
    }
    return args;
}

void ConversationPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    // The factory below outlives this call. It holds the navigation weakly and the container as a
    // plain pointer, so the container has to live as long as the registered page can be opened.
    QPointer<PageNavigation> navigation(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/conversations/:conversation_kind/:conversation_id"),
        [navigation, providers](const RouteState &state) -> QWidget * {
            return new ConversationPage(
                *providers, std::make_unique<ConversationPageState>(*providers, argsFrom(state)), navigation.data());
        });
}

// From top to bottom the column holds the top slot, the body stack, the offline notice, the
// restriction banner, the mention panel, the slow-send line and the composer. Only the body has a
// stretch factor, so a banner that appears takes its height from the messages and leaves the
// composer at the bottom.
void ConversationPage::buildLayout()
{
    const ConversationFrameStyle &style = ConversationFrameStyle::standard();
    m_header = new ConversationHeader(this);
    m_header->setActionTooltip(
        m_state->isGroup() ? ConversationHeader::kGroupActionTooltip : ConversationHeader::kC2cActionTooltip);
    NuvoScreenFrameOptions frameOptions;
    frameOptions.bar = NuvoScreenFrameOptions::Bar::custom;
    frameOptions.topBar = m_header;
    frameOptions.background = style.pageBackground;
    // On a wide window the messages and the composer keep to a column in the middle.
    frameOptions.columnMaxWidth = style.contentMaxWidth;
    NuvoScreenFrame *screen = NuvoScreenFrame::on(this, std::move(frameOptions));
    screen->setNavigation(m_navigation);
    // Replaces the plain back step, so leaving first closes the input and honours a group's return
    // target.
    screen->setBackAction([this] { fireAndForget(returnFromConversation()); });
    screen->addBackButton(m_header->backButton());
    // Kept for updateRouteCurrent, which asks the frame whether this page is the one on top.
    m_frame = screen;

    // Everything below the bar shows degraded pictures while only local records are shown.
    auto *content = new QWidget;
    // Starts undegraded; renderBanners switches it with showingLocalRecords.
    m_imageScope = new OfflineImageScope(content, false, this);
    screen->setBody(m_imageScope);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Kept as a member because the pins collaborator receives this layout too and shares the slot
    // with the notice banner.
    m_topSlot = new QVBoxLayout;
    m_topSlot->setContentsMargins(0, 0, 0, 0);
    m_topSlot->setSpacing(0);
    m_noticeBanner = new GroupNoticeBanner(this);
    m_noticeBanner->hide();
    m_topSlot->addWidget(m_noticeBanner);
    column->addLayout(m_topSlot);

    m_body = new QStackedWidget(this);
    m_loadingView = new QWidget(m_body);
    auto *loadingColumn = new QVBoxLayout(m_loadingView);
    // The equal stretches above and below keep the spinner in the vertical centre.
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(new NuvoSpinner(style.spinnerSize, style.spinnerStroke, style.spinner), 0, Qt::AlignHCenter);
    loadingColumn->addStretch(1);
    m_body->addWidget(m_loadingView);

    m_timelineHost = new QWidget(m_body);
    auto *timelineColumn = new QVBoxLayout(m_timelineHost);
    timelineColumn->setContentsMargins(0, 0, 0, 0);
    m_timeline = new MessageTimelineView(m_timelineHost);
    m_timeline->setObjectName(QStringLiteral("conversation_timeline"));
    m_timeline->setPeerReadState(&m_state->receipts().peerReadState());
    timelineColumn->addWidget(m_timeline);
    // Parented at once: the timeline holds it only while the history header shows, and the page must end it either way.
    m_historyHeader = new ConversationHistoryHeader(this);
    m_historyHeader->hide();
    // Placed in no layout, so it can float over the messages; placeNewMessagesButton has to set
    // its geometry.
    m_newMessagesButton = new QPushButton(m_timelineHost);
    m_newMessagesButton->setObjectName(QStringLiteral("conversation_new_messages"));
    m_newMessagesButton->setCursor(Qt::PointingHandCursor);
    m_newMessagesButton->setIcon(ConversationFrameIcons::icon(
        ConversationFrameIcon::ArrowDown, style.newMessagesText.color, style.newMessagesIconSize));
    m_newMessagesButton->setFont(style.newMessagesText.font);
    // The first arg call fills %1 and %2 together, and the second fills the remaining %3.
    m_newMessagesButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                                      " border-radius: %3px; padding: 0 14px; }")
                                           .arg(style.newMessagesBackground.name(), style.newMessagesText.color.name())
                                           .arg(style.newMessagesRadius));
    m_newMessagesButton->setFixedHeight(style.newMessagesHeight);
    m_newMessagesButton->hide();
    // The host is watched for resizes, which move the floating button. The viewport is watched for
    // presses, since a scroll area receives its mouse events there and not on the view itself.
    m_timelineHost->installEventFilter(this);
    m_timeline->viewport()->installEventFilter(this);
    m_body->addWidget(m_timelineHost);

    m_errorView = new ConversationError(m_body);
    m_body->addWidget(m_errorView);
    column->addWidget(m_body, 1);

    m_offlineNotice = new QWidget(this);
    m_offlineNotice->setObjectName(QStringLiteral("im-offline-readonly-notice"));
    auto *offlineRow = new QHBoxLayout(m_offlineNotice);
    offlineRow->setContentsMargins(style.offlineNoticeMargins);
    offlineRow->setSpacing(style.offlineNoticeSpacing);
    auto *notice = new MineInlineNotice(MineInlineNoticeOptions { ConversationPageTexts::kOfflineReadOnly,
                                            NuvoIconShape::Info, QColor(), {} },
        m_offlineNotice);
    m_offlineNoticeText = notice->messageLabel();
    offlineRow->addWidget(notice, 1);
    m_offlineRetry = new QPushButton(ConversationPageTexts::kRetryConnection, m_offlineNotice);
    m_offlineRetry->setObjectName(QStringLiteral("im-offline-readonly-retry"));
    m_offlineRetry->setCursor(Qt::PointingHandCursor);
    NuvoTheme::setButtonKind(m_offlineRetry, NuvoButtonKind::Text);
    offlineRow->addWidget(m_offlineRetry);
    m_offlineNotice->hide();
    column->addWidget(m_offlineNotice);

    m_restrictionBanner = new GroupInputRestrictionBanner(this);
    m_restrictionBanner->hide();
    column->addWidget(m_restrictionBanner);

    // Shown by the mention search while a query is open.
    m_mentionPanel = new ConversationMentionPanel(this);
    m_mentionPanel->hide();
    column->addWidget(m_mentionPanel);

    m_slowSendLine = new NuvoLabel(ConversationPageTexts::kSlowSendLine, this);
    m_slowSendLine->setObjectName(QStringLiteral("conversation_slow_send"));
    m_slowSendLine->setWordWrap(true);
    m_slowSendLine->setAlignment(Qt::AlignCenter);
    m_slowSendLine->setFont(style.slowSendText.font);
    m_slowSendLine->setStyleSheet(style.slowSendText.styleSheet());
    m_slowSendLine->setContentsMargins(style.slowSendPadding);
    m_slowSendLine->hide();
    column->addWidget(m_slowSendLine);

    // Scaled copies of picked pictures wait in the signed-in user's private folder.
    const QPointer<const ConversationPageState> state(m_state.get());
    m_composer = new ConversationComposer(m_mentionController, ConversationComposerMedia::platform([state] {
        // The scope is read on each call instead of being captured, so the folder follows the
        // session that is current when a picture is picked.
        const auto scope = state ? state->context().currentSessionScope() : std::nullopt;
        return ChatOutgoingCopies().userDirectory(scope ? scope->userId : QString());
    }),
        this);
    m_composer->setImagesEnabled(true);
    m_composer->setFilesEnabled(true);
    m_composer->setSubmitMediaHandler([this](const ImMediaDraft &draft) { return submitMedia(draft); });
    column->addWidget(m_composer);
}

// Wires views to state and state to views. It needs the widgets from buildLayout, and the lambdas
// assume that m_state is alive while the page can still receive signals.
void ConversationPage::connectState()
{
    ConversationPageState *state = m_state.get();
    connect(state, &ConversationPageState::changed, this, &ConversationPage::render);
    connect(state, &ConversationPageState::toastRequested, this,
        [this](const QString &text) { NuvoToast::show(this, text); });
    // The composer is the context object here, so this link is one of those the destructor cuts by
    // walking the page's children.
    connect(state, &ConversationPageState::inputDismissRequested, m_composer, [this] { m_composer->dismissInput(); });
    // Scrolling to the end, voice and the message menu.
    new ConversationPageActions(*m_state, m_container, m_navigation.data(), *m_timeline, *m_composer, *this);
    // Typed text reaches the sending holder through the mention controller; the composer reads
    // back only the resulting flags in renderComposer.
    connect(m_mentionController, &ConversationMentionController::valueChanged, this,
        [this] { m_state->sending().handleInputChanged(m_mentionController->text()); });
    connect(m_composer, &ConversationComposer::messageRequested, this,
        [this](const QString &text) { NuvoToast::show(this, text); });
    connect(m_composer, &ConversationComposer::cancelReplyRequested, this,
        [this] { m_state->sending().clearReplyTarget(); });
    connect(m_timeline, &MessageTimelineView::messageShown, this,
        [this](const QString &text) { NuvoToast::show(this, text); });
    connect(m_timeline, &MessageTimelineView::inputDismissRequested, this, [this] { m_state->dismissConversationInput(); });
    // A page covered by another one must not push, hence the check of m_routeCurrent beside the
    // valid user id and the router.
    connect(m_timeline, &MessageTimelineView::mentionActivated, this, [this](qint64 userId) {
        if (userId > 0 && m_navigation && m_routeCurrent)
            fireAndForget(m_navigation->push(AppRoutes::publicUserProfilePath(userId, true), {}));
    });
    // Range changes are reported as well as moves: added messages can raise the maximum while the
    // value stays the same, and the history holder needs the new metrics.
    connect(m_timeline->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { reportScroll(); });
    connect(m_timeline->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { reportScroll(); });
    connect(m_errorView, &ConversationError::retryRequested, this,
        [this] { fireAndForget(m_state->load().connectAndLoad()); });
    // The loading check covers a click that arrives before renderBanners has disabled the button,
    // so a second load is not started from here.
    connect(m_offlineRetry, &QPushButton::clicked, this, [this] {
        if (!m_state->load().state().loading)
            fireAndForget(m_state->load().connectAndLoad());
    });
    connect(m_newMessagesButton, &QPushButton::clicked, this, [this] { m_state->history().scrollToBottom(true); });
    connect(m_header, &ConversationHeader::actionRequested, this, [this] {
        fireAndForget(m_state->isGroup() ? openGroupSettings() : openPrivateSettings());
    });
    connect(m_historyHeader, &ConversationHistoryHeader::loadOlderRequested, this,
        [this] { fireAndForget(m_state->history().loadOlderMessages()); });
    // Only a hidden or minimised application is away; switching windows or programs is not (see AppForeground).
    AppForeground &foreground = AppForeground::instance();
    connect(&foreground, &AppForeground::resumed, this, [this] { m_state->setAppResumed(true); });
    connect(&foreground, &AppForeground::wentToBackground, this, [this] { m_state->setAppResumed(false); });
    // Without a router, show and hide events alone decide whether the page is current.
    if (m_navigation)
        connect(m_navigation, &PageNavigation::currentChanged, this, [this] { updateRouteCurrent(); });
    listenToDisplayedValues();
}

// Show events repeat, for example when the user comes back to the page, but the state may start
// only once. m_started also holds back setRouteCurrent and scroll handling, so the state hears of
// neither before it runs.
void ConversationPage::startOnce()
{
    if (m_started)
        return;
    // Set before start, so a show event raised during the start returns at once.
    m_started = true;
    m_state->start();
    m_state->listenToSharedState();
    // Opened while the application is away: nothing is reported read until it returns.
    if (!AppForeground::instance().isInForeground())
        m_state->setAppResumed(false);
}

void ConversationPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Starting comes first: updateRouteCurrent passes the flag on only after the start, so in the
    // other order the state would miss that the page is current.
    startOnce();
    updateRouteCurrent();
}

void ConversationPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The widget is no longer visible here, so the page stops being current and its presence
    // subscription closes.
    updateRouteCurrent();
}

void ConversationPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new size can change how the messages wrap and how far they scroll, so the history holder
    // is told.
    m_state->history().didChangeMetrics();
}

// Works out whether the page is on top and spreads the answer. The state is told on each call once
// it has started; the presence subscription and the header follow only a real change.
void ConversationPage::updateRouteCurrent()
{
    // Without a router the page counts as current while it is shown.
    const bool current = isVisible() && (!m_navigation || m_frame->isCurrent());
    const bool changed = current != m_routeCurrent;
    m_routeCurrent = current;
    if (m_started)
        m_state->setRouteCurrent(current);
    // The subscription is settled before the header is drawn, because headerStatus shows presence
    // only while that subscription is open.
    if (changed) {
        watchPeerPresence();
        renderHeader();
    }
}

// Observes without consuming: the base class's answer is returned, so watched widgets still handle
// their events.
bool ConversationPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_timelineHost && event->type() == QEvent::Resize)
        placeNewMessagesButton();
    // A press anywhere on the timeline closes the composer's panel; the timeline still gets the press.
    if (watched == m_timeline->viewport() && event->type() == QEvent::MouseButtonPress)
        m_state->dismissConversationInput();
    return QWidget::eventFilter(watched, event);
}

// Stores the new scroll position with the history holder and then lets it react. The metrics go
// first, so the reaction works on current values; before the start they are only stored.
void ConversationPage::reportScroll()
{
    const QScrollBar *bar = m_timeline->verticalScrollBar();
    const int value = bar->value();
    // Going from 400 to 350 counts as moving towards the start. A range change that leaves the
    // value alone gives false, since the two values are equal.
    const bool towardsStart = value < m_lastScrollValue;
    m_lastScrollValue = value;
    // The scroll value fills both the first and the third field, and the bar's maximum the second:
    // 350 of 900 gives 350, 900, 350.
    m_state->history().setScrollMetrics(
        ConversationScrollMetrics { double(value), double(bar->maximum()), double(value) });
    if (m_started)
        m_state->history().handleMessageScroll(towardsStart);
}

void ConversationPage::placeNewMessagesButton()
{
    const ConversationFrameStyle &style = ConversationFrameStyle::standard();
    // The width follows the text, so the label must be set before this runs. The height below is
    // always the fixed one from the style.
    const QSize size = m_newMessagesButton->sizeHint().expandedTo(QSize(0, style.newMessagesHeight));
    // Inside the messages' area, clear of the scroll bar.
    const QRect host = m_timeline->viewport()->geometry().translated(m_timeline->geometry().topLeft());
    // QRect::right() and bottom() name the last pixel inside, hence the + 1. With a host from 0 to
    // 799, an inset of 16 and a width of 120, x is 799 - 16 - 120 + 1 = 664; the button ends at
    // 784 and leaves 16 pixels free.
    m_newMessagesButton->setGeometry(host.right() - style.newMessagesInset - size.width() + 1,
        host.bottom() - style.newMessagesInset - style.newMessagesHeight + 1, size.width(), style.newMessagesHeight);
    // The timeline is a sibling in the same host and could otherwise cover the button.
    m_newMessagesButton->raise();
}

// Drawing the state.

namespace {

// Makes blank text count as missing, so headerTitle moves on to its next source: "  " gives
// nothing and " Ann " gives "Ann".
std::optional<QString> presentPageText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

// Values read straight from the container do not pass through the state's changed signal, so each
// needs a listener here. A new provider read in a render method needs one too, or the frame keeps
// showing the old value.
void ConversationPage::listenToDisplayedValues()
{
    // Each value the frame shows redraws it when it changes; the listeners end with the page.
    const auto redraw = [this](const auto &) { render(); };
    m_container.listen(this, imConnectionStateProvider, redraw);
    m_container.listen(this, friendConversationRemarksProvider, redraw);
    m_container.listen(this, chatGroupConversationRemarksProvider, redraw);
    m_container.listen(this, chatGroupTitleOverridesProvider, redraw);
    m_container.listen(this, chatGroupNoticeOverridesProvider, redraw);
    m_container.listen(this, qnCurrentUserProvider, redraw);
    // The user's remarks name people in the bubbles, labels and the reply bar.
    m_container.listen(this, userDisplayNamesProvider, [this](const UserDisplayNames &) {
        // The name function in the timeline input cannot be compared with an earlier one, so this
        // counter tells one set of names from the next.
        ++m_namesRevision;
        render();
    });
    // The resolver receives the id first and the fallback second, while displayName takes them the
    // other way round.
    m_composer->setNameResolver(
        [this](const QString &imUserId, const QString &fallback) { return displayName(fallback, imUserId); });
    // The preference is kept per local group id, so a group opened without that id has nothing to
    // listen to.
    if (m_state->isGroup() && m_state->args().chatGroupId)
        m_container.listen(this, groupShowMemberNicknameProvider(*m_state->args().chatGroupId), redraw);
}

void ConversationPage::watchPeerPresence()
{
    // Presence is asked for only while a one-to-one page is on top; otherwise it is unknown.
    const bool wanted = !m_state->isGroup() && m_routeCurrent;
    // The open subscription is itself the record of what was decided last, so repeated calls
    // neither subscribe twice nor close twice.
    if (wanted == m_presenceSubscription.isOpen())
        return;
    if (!wanted) {
        m_presenceSubscription.close();
        return;
    }
    // A presence change redraws the header alone; the messages do not depend on it.
    m_presenceSubscription = m_container.listen(
        imPeerPresenceProvider(m_state->conversation().targetId), [this](const ImUserPresence &) { renderHeader(); });
}

// Takes the first usable name. One-to-one pages try the user's remark, groups try the remark, then
// the title override by target id, then the one by local id; both end with the loaded title and
// the default. A group with the remark "  " and the override "Team" is therefore shown as "Team".
QString ConversationPage::headerTitle() const
{
    const ConversationPageArgs &args = m_state->args();
    const QString targetId = args.conversation.targetId.trimmed();
    if (!m_state->isGroup()) {
        const QHash<QString, QString> remarks = m_container.read(friendConversationRemarksProvider);
        if (const auto remark = presentPageText(remarks.value(targetId)))
            return *remark;
    } else {
        const QHash<QString, QString> remarks = m_container.read(chatGroupConversationRemarksProvider);
        if (const auto remark = presentPageText(remarks.value(targetId)))
            return *remark;
        const QHash<QString, QString> titles = m_container.read(chatGroupTitleOverridesProvider);
        if (const auto title = presentPageText(titles.value(ChatGroupTitleOverrides::providerKey(targetId))))
            return *title;
        if (args.chatGroupId) {
            if (const auto title = presentPageText(titles.value(ChatGroupTitleOverrides::localKey(*args.chatGroupId))))
                return *title;
        }
    }
    if (const auto &title = m_state->load().state().title)
        return *title;
    return m_state->load().defaultTitle();
}

// Groups have no status line. While the connection is not up its label wins over presence, because
// the peer's presence means little without a connection.
QString ConversationPage::headerStatus() const
{
    if (m_state->isGroup())
        return QString();
    const ImConnectionState connection = m_container.read(imConnectionStateProvider);
    if (connection != ImConnectionState::Connected)
        return m_state->load().connectionLabel(connection);
    // Without an open subscription presence is unknown, so the line stays empty and the provider
    // is not read.
    if (!m_presenceSubscription.isOpen())
        return QString();
    return imPresenceLabel(m_container.read(imPeerPresenceProvider(m_state->conversation().targetId)));
}

// Redraws the whole frame from current values, so it can run after any change without knowing
// which one. The rendered signal comes last, so its listeners find views that match the state.
void ConversationPage::render()
{
    renderHeader();
    renderBanners();
    renderBody();
    renderComposer();
    Q_EMIT rendered();
}

void ConversationPage::renderHeader()
{
    m_header->setTitle(headerTitle());
    m_header->setStatus(headerStatus());
    // Set by openPrivateSettings for as long as it looks up the friend and the settings stay open.
    m_header->setActionBusy(m_state->state().openingPrivateSettings);
}

// Shows or hides the strips around the messages. One restriction text feeds two of them: with
// local records on screen the offline notice with its retry appears, otherwise the restriction
// banner does, and never both.
void ConversationPage::renderBanners()
{
    const ConversationLoadState &load = m_state->load().state();
    const std::optional<ChatGroupDetail> &groupDetail = m_state->group().state().groupDetail;
    m_imageScope->setDegraded(load.showingLocalRecords);
    if (groupDetail && m_state->isGroup()) {
        std::optional<QString> notice = groupDetail->pinnedNotice;
        if (const auto &chatGroupId = m_state->args().chatGroupId) {
            const QHash<qint64, QString> overrides = m_container.read(chatGroupNoticeOverridesProvider);
            // contains is asked first because value returns an empty string for a missing key,
            // which would wipe the notice from the group detail. An override that exists wins even
            // when it is empty.
            if (overrides.contains(*chatGroupId))
                notice = overrides.value(*chatGroupId);
        }
        m_noticeBanner->setNotice(notice);
        m_noticeBanner->show();
    } else {
        m_noticeBanner->hide();
    }

    const std::optional<QString> restriction = m_state->inputNoticeText();
    // With a restriction and showingLocalRecords set, offline is true and the banner stays hidden;
    // without a restriction both stay hidden.
    const bool offline = restriction && load.showingLocalRecords;
    m_offlineNotice->setVisible(offline);
    m_offlineRetry->setEnabled(!load.loading);
    m_restrictionBanner->setVisible(restriction && !offline);
    if (restriction && !offline)
        m_restrictionBanner->setText(*restriction);
    m_slowSendLine->setVisible(m_state->sending().state().slowSendNotice);
}

// Picks one of three views and then refreshes the timeline. The spinner appears only when there is
// nothing to show yet, so reloading 20 held messages keeps them visible. It is tested before the
// error, so a retry from an empty error view shows the spinner again.
void ConversationPage::renderBody()
{
    const ConversationLoadState &load = m_state->load().state();
    const ConversationHistoryState &f = m_state->history().state();
    if (load.loading && f.messages.isEmpty()) {
        m_body->setCurrentWidget(m_loadingView);
    } else if (load.error) {
        m_errorView->setMessage(load.errorMessage().value_or(ConversationPageTexts::kServiceFailed));
        m_errorView->retryButton()->setEnabled(!load.loading);
        m_body->setCurrentWidget(m_errorView);
    } else {
        m_body->setCurrentWidget(m_timelineHost);
    }
    // During an error the timeline keeps its last input. Behind the spinner it is still updated,
    // so it is ready when the view switches.
    if (!load.error) {
        m_timeline->setInput(timelineInput());
        if (m_state->showsHistoryHeader()) {
            using Mode = ConversationHistoryHeader::Mode;
            // The order sets the precedence: a running load hides the other modes, and with both
            // noMoreHistory and olderHistoryFailed set the header shows the end, not the failure.
            m_historyHeader->setMode(load.loading || f.loadingOlder ? Mode::Loading
                    : f.noMoreHistory                               ? Mode::End
                    : f.olderHistoryFailed                          ? Mode::Failed
                                                                    : Mode::Older);
            // Installed only when it is not in place already, since this runs on each redraw.
            if (m_timeline->historyHeader() != m_historyHeader)
                m_timeline->setHistoryHeader(m_historyHeader);
        } else if (m_timeline->historyHeader() == m_historyHeader) {
            m_timeline->setHistoryHeader(nullptr);
        }
    }
    // Read after the switch above, so the button never shows over the spinner or the error. The
    // text is set before placing because the button's width is taken from it.
    const bool showCount = f.newMessageCount > 0 && m_body->currentWidget() == m_timelineHost;
    if (showCount)
        m_newMessagesButton->setText(QString::number(f.newMessageCount) + ConversationPageTexts::kNewMessagesSuffix);
    m_newMessagesButton->setVisible(showCount);
    if (showCount)
        placeNewMessagesButton();
}

void ConversationPage::renderComposer()
{
    const ConversationSendingState &f = m_state->sending().state();
    m_composer->setInputEnabled(m_state->composerEnabled());
    m_composer->setSending(f.sending);
    m_composer->setHasText(f.hasInputText);
    m_composer->setReplyTo(f.replyTarget);
}

// Gathers a fresh input from the state's holders and the providers. Besides renderBody, the group
// read listener calls it, so it must not rely on other render steps having run.
MessageTimelineInput ConversationPage::timelineInput() const
{
    MessageTimelineInput input;
    input.messages = m_state->history().state().messages;
    const QHash<QString, std::shared_ptr<ImMediaDraft>> &drafts = m_state->media().state().mediaDrafts;
    for (auto it = drafts.cbegin(); it != drafts.cend(); ++it) {
        // Null entries are skipped; the others are dereferenced, since the input takes the draft
        // and not the shared pointer.
        if (it.value())
            input.mediaDrafts.emplace(it.key(), *it.value());
    }
    input.peerAvatarUrl = m_state->load().state().avatarUrl;
    // Without a signed-in user the input keeps its default avatar and nickname.
    if (const std::optional<QNUser> user = m_container.read(qnCurrentUserProvider)) {
        input.myAvatarUrl = user->avatarUrl.value_or(QString());
        input.myNickname = user->nickname;
    }
    input.currentUserId = m_state->context().currentUserId();
    input.recallingIds = m_state->recall().state().recallingMessageIds;
    input.recalledIds = m_state->history().state().recalledMessageIds;
    input.friendRemarks = m_container.read(friendConversationRemarksProvider);
    input.isGroup = m_state->isGroup();
    input.voicePlayback = m_state->voice().voicePlaybackState();
    if (m_state->isGroup() && m_state->args().chatGroupId) {
        const AsyncValue<bool> nicknames = m_container.read(groupShowMemberNicknameProvider(*m_state->args().chatGroupId));
        // Nicknames are shown until the stored preference has a value, so a loading or failed read
        // does not hide them.
        input.showMemberNicknames = nicknames.maybeValue().value_or(true);
    }
    // Runs after the common fields and fills in the group-only ones; on one-to-one pages it
    // changes nothing.
    applyGroupContextToTimeline(*m_state, input);
    // The function captures the page, so the input must not be asked for names once the page is
    // gone.
    input.userName = [this](const QString &fallback, const QString &imUserId) { return displayName(fallback, imUserId); };
    input.namesRevision = m_namesRevision;
    return input;
}

QString ConversationPage::displayName(const QString &fallback, const QString &imUserId) const
{
    UserDisplayNameArgs person;
    // A blank id is left unset, so it is not looked up as if it belonged to a person.
    if (!imUserId.trimmed().isEmpty())
        person.imUserId = imUserId.trimmed();
    return m_container.read(userDisplayNamesProvider).resolve(fallback, person);
}

// Leaving, the header's entries and the route.

namespace {

constexpr QStringView kConversationMessagesLocation = u"/messages";

} // namespace

// Leaves the conversation. The returning flag blocks a second back press during the short wait,
// and each later exit with the page still alive clears it.
QCoro::Task<void> ConversationPage::returnFromConversation()
{
    if (m_state->state().returning)
        co_return;
    const QPointer<ConversationPage> self(this);
    m_state->update([](ConversationPageFrameState &f) { f.returning = true; });
    m_state->dismissConversationInput();
    // The composer drops its focus and panels within the current frame first.
    auto frameEnd = QCoro::sleepFor(std::chrono::milliseconds(0));
    // A zero delay still goes through the event loop. Anything may happen there, including the end
    // of the page, so self is checked before a member is used.
    co_await std::move(frameEnd);
    if (!self)
        co_return;
    const auto clearReturning = [this] { m_state->update([](ConversationPageFrameState &f) { f.returning = false; }); };
    // The router may have gone or another page may have come on top during the wait; leaving would
    // then act on the wrong page.
    if (!m_navigation || !m_routeCurrent) {
        clearReturning();
        co_return;
    }
    // Local copies: after pop the page's members may no longer exist, yet the fallback below still
    // needs the navigation.
    const QPointer<PageNavigation> navigation = m_navigation;
    const bool toMessages = m_state->isGroup() && m_state->args().returnTarget == GroupConversationReturnTarget::messages;
    // Popping may destroy this page, so the flag is cleared before the navigation.
    clearReturning();
    // A group whose return target is the messages page skips the pop entirely. Other pages pop,
    // and go to the messages page only when pop reports false.
    if (toMessages || !navigation->pop())
        navigation->go(kConversationMessagesLocation.toString());
}

// Opens the settings of a one-to-one conversation. The busy flag stays set until
// navigatePrivateSettings ends, which is after the settings page has closed, so further clicks do
// nothing meanwhile.
QCoro::Task<void> ConversationPage::openPrivateSettings()
{
    const std::optional<ConversationPageSessionScope> scope = m_state->context().currentSessionScope();
    if (!scope || m_state->state().openingPrivateSettings || m_state->isGroup())
        co_return;
    const QPointer<ConversationPage> self(this);
    m_state->update([](ConversationPageFrameState &f) { f.openingPrivateSettings = true; });
    // The ended state is believed only once the guard has synchronised. Before that the settings
    // open anyway and a synchronisation starts in the background.
    if (m_state->context().isC2cTerminated() && m_container.read(c2cGuardSyncReadyProvider)) {
        NuvoToast::show(this, ConversationPageTexts::kSettingsC2cEnded);
    } else {
        m_state->load().synchronizeC2cGuardInBackground();
        auto navigating = navigatePrivateSettings(*scope);
        co_await std::move(navigating);
    }
    if (self)
        m_state->update([](ConversationPageFrameState &f) { f.openingPrivateSettings = false; });
}

// Ids are trimmed on both sides, so " u1 " matches "u1". The first match wins, and no match gives
// an empty result.
std::optional<FriendSummary> ConversationPage::findConversationFriend(
    const QList<FriendSummary> &friends, const QString &peerImUserId)
{
    const QString peer = peerImUserId.trimmed();
    for (const FriendSummary &summary : friends) {
        if (summary.imUserId.trimmed() == peer)
            return summary;
    }
    return std::nullopt;
}

// Finds the peer's friend record, pushes the settings page and acts on its result. The session
// scope from the start of the action is compared after each wait, so a change of account in
// between stops it.
QCoro::Task<void> ConversationPage::navigatePrivateSettings(ConversationPageSessionScope scope)
{
    const QPointer<ConversationPage> self(this);
    // Copied before the first wait, because the state may be gone afterwards.
    const QString peer = m_state->conversation().targetId;
    // The friend list is disposed when nobody follows it: it is followed until the settings open.
    ProviderSubscription following
        = m_container.listen(friendsProvider, [](const AsyncValue<CursorPage<FriendSummary>> &) {});
    const AsyncValue<CursorPage<FriendSummary>> held = m_container.read(friendsProvider);
    std::optional<FriendSummary> found;
    if (held.hasValue())
        found = findConversationFriend(held.value().items, peer);
    // Also taken when a list is held but lacks the peer, not only when none has loaded.
    if (!found) {
        try {
            auto loading = m_container.future(friendsProvider);
            const CursorPage<FriendSummary> friends = co_await std::move(loading);
            if (!self)
                co_return;
            found = findConversationFriend(friends.items, peer);
        } catch (...) {
            // An unknown friend gets the message below.
        }
    }
    following.close();
    // A page that is gone or a changed session ends this silently: the record found belongs to the
    // earlier session.
    if (!self || !m_state->context().isCurrentSessionScope(scope))
        co_return;
    // The settings path needs a real user id, so a record with 0 or less is treated like a missing
    // friend.
    if (!found || found->userId <= 0) {
        NuvoToast::show(this, ConversationPageTexts::kFriendSettingsUnavailable);
        co_return;
    }
    if (!m_navigation)
        co_return;
    const std::optional<QString> nickname =
        found->nickname.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(found->nickname);
    // The avatar already loaded for the conversation wins; the friend record's is used only when
    // there is none and it is not blank.
    std::optional<QString> avatar = m_state->load().state().avatarUrl;
    if (!avatar && !found->avatarUrl.trimmed().isEmpty())
        avatar = found->avatarUrl;
    const QPointer<PageNavigation> navigation = m_navigation;
    auto pushing = navigation->push(AppRoutes::c2cChatSettingsPath(peer, found->userId, nickname, avatar), {});
    const QVariant result = co_await std::move(pushing);
    // The settings page closes with true after the friend was removed or blocked there.
    if (self && navigation && result.toBool() && m_state->context().isCurrentSessionScope(scope))
        navigation->pop();
}

QCoro::Task<void> ConversationPage::openGroupSettings()
{
    // The state explains an ended group, opens the settings and leaves or refreshes after them.
    auto opening = m_state->group().openGroupSettings();
    // Nothing of the page is used after this wait, so no guard is needed here.
    co_await std::move(opening);
}

// The media holder's answer goes back to the composer as the result of its submit handler.
bool ConversationPage::submitMedia(const ImMediaDraft &draft)
{
    return m_state->media().submitMedia(draft);
}

// The group context: navigation out of it, its dialogs, read members and sender profiles.

void ConversationPage::connectGroupContext()
{
    // Navigation out of the group context goes through this page's router; without one nothing is opened.
    const QPointer<PageNavigation> navigation = m_navigation;
    // These functions hold the navigation weakly and not the page. Once the router is gone, push
    // gives an invalid QVariant, pop gives false and go does nothing.
    ConversationRouteActions actions;
    // The location is taken by value because a reference could dangle once the coroutine suspends.
    // The captured pointer belongs to the function object, not the coroutine frame, and is used
    // only before the wait.
    actions.push = [navigation](QString location) -> QCoro::Task<QVariant> {
        if (!navigation)
            co_return QVariant();
        auto pushing = navigation->push(std::move(location), {});
        co_return co_await std::move(pushing);
    };
    actions.pop = [navigation] { return navigation && navigation->pop(); };
    actions.go = [navigation](QString location) {
        if (navigation)
            navigation->go(location);
    };
    m_state->context().setRouteActions(std::move(actions));

    // Parented to the page through its anchor argument, so it ends with the page and its links to
    // the state are cut by the destructor.
    new ConversationGroupDialogs(m_state.get(), this);
    connect(m_timeline, &MessageTimelineView::senderOpened, this,
        [this](const ImMessage &message) { fireAndForget(m_state->profiles().openMessageProfile(message)); });
    connect(m_timeline, &MessageTimelineView::readMembersRequested, this,
        [this](const ImMessage &message) { m_state->receipts().showGroupReadMembers(message); });
    // Read counts arrive beside the state's own changes.
    connect(&m_state->receipts().groupReadState(), &StateHolderBase::stateChanged, this,
        [this] { m_timeline->setInput(timelineInput()); });
}
