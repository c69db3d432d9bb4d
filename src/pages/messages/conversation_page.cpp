#include "pages/messages/conversation_page.h"

#include "async/fire_and_forget.h"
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
#include "constants/theme/nuvo_theme.h"
#include "models/im/im_media_draft.h"
#include "pages/messages/conversation_page_mentions.h"
#include "pages/messages/conversation_page_pins.h"
#include "pages/messages/conversation_page_sending.h"
#include "platform/lifecycle/app_foreground.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "services/im/chat_outgoing_copies.h"
#include "stores/navigation/route_state.h"
#include "utils/clock.h"
#include "viewmodels/messages/conversation_history_holder.h"
#include "viewmodels/messages/conversation_load_holder.h"
#include "viewmodels/messages/conversation_mention_controller.h"
#include "viewmodels/messages/conversation_page_context.h"
#include "viewmodels/messages/conversation_page_state.h"
#include "viewmodels/messages/conversation_page_texts.h"
#include "viewmodels/messages/conversation_receipts_holder.h"
#include "viewmodels/messages/conversation_sending_holder.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

ConversationPage::ConversationPage(
    ProviderContainer &container, ConversationPageArgs args, AppRouter *router, Clock *clock, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_router(router)
    , m_state(std::make_unique<ConversationPageState>(container, std::move(args), clock))
{
    setObjectName(QStringLiteral("conversation_page"));
    setAttribute(Qt::WA_StyledBackground, true);
    m_mentionController = new ConversationMentionController(this);
    buildLayout();
    connectState();
    new ConversationPageSending(*m_state, *m_mentionController, *m_composer, *m_timeline, *this);
    connectGroupContext();
    m_mentions = new ConversationPageMentions(
        *m_state, container, *m_mentionController, *m_mentionPanel, clock ? *clock : Clock::system(), this);
    m_pins = new ConversationPagePins(*m_state, container, *m_topSlot, *this, *m_timeline);
    render();
}

ConversationPage::~ConversationPage()
{
    // The state goes first, while the views it may still signal to exist.
    m_presenceSubscription.close();
    m_state->disconnect(this);
    m_state->disconnect(m_pins);
    m_state->disconnect(m_mentions);
    m_state->teardown();
    m_state.reset();
}

ConversationMentionSearch *ConversationPage::mentionSearch() const
{
    return m_mentions->search();
}

GroupPinnedMessageBanner *ConversationPage::pinnedBanner() const
{
    return m_pins->banner();
}

AppRouter *ConversationPage::router() const
{
    return m_router.data();
}

ConversationPageArgs ConversationPage::argsFrom(const RouteState &state)
{
    ConversationPageArgs args;
    const bool group = state.pathParameter(QStringLiteral("conversation_kind")) == QStringLiteral("group");
    const QString targetId = state.pathParameter(QStringLiteral("conversation_id")).value_or(QString());
    args.conversation = group ? ImConversationKey::group(targetId) : ImConversationKey::c2c(targetId);
    args.title = state.queryValue(QStringLiteral("title"));
    args.avatarUrl = state.queryValue(QStringLiteral("avatar_url"));
    if (group) {
        const std::optional<qint64> chatGroupId = state.queryInteger(QStringLiteral("chat_group_id"));
        if (chatGroupId && *chatGroupId >= 1)
            args.chatGroupId = chatGroupId;
        args.returnTarget = AppRoutes::groupConversationReturnTarget(state.location);
    }
    return args;
}

void ConversationPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<AppRouter> owner(&router);
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/conversations/:conversation_kind/:conversation_id"),
        [owner, providers](const RouteState &state) -> QWidget * {
            return new ConversationPage(*providers, argsFrom(state), owner.data());
        });
}

void ConversationPage::buildLayout()
{
    const ConversationFrameStyle &style = ConversationFrameStyle::standard();
    setStyleSheet(QStringLiteral("#conversation_page { background: %1; }").arg(style.pageBackground.name()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new ConversationHeader(this);
    m_header->setActionTooltip(
        m_state->isGroup() ? ConversationHeader::kGroupActionTooltip : ConversationHeader::kC2cActionTooltip);
    column->addWidget(m_header);

    // Everything below the bar shows degraded pictures while only local records are shown.
    auto *content = new QWidget;
    m_imageScope = new OfflineImageScope(content, false, this);
    column->addWidget(m_imageScope, 1);
    column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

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
    m_historyHeader = new ConversationHistoryHeader;
    m_historyHeader->hide();
    m_newMessagesButton = new QPushButton(m_timelineHost);
    m_newMessagesButton->setObjectName(QStringLiteral("conversation_new_messages"));
    m_newMessagesButton->setCursor(Qt::PointingHandCursor);
    m_newMessagesButton->setIcon(ConversationFrameIcons::icon(
        ConversationFrameIcon::ArrowDown, style.newMessagesText.color, style.newMessagesIconSize));
    m_newMessagesButton->setFont(style.newMessagesText.font);
    m_newMessagesButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                                      " border-radius: %3px; padding: 0 14px; }")
                                           .arg(style.newMessagesBackground.name(), style.newMessagesText.color.name())
                                           .arg(style.newMessagesRadius));
    m_newMessagesButton->setFixedHeight(style.newMessagesHeight);
    m_newMessagesButton->hide();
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

    m_slowSendLine = new QLabel(ConversationPageTexts::kSlowSendLine, this);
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
    m_composer = new ConversationComposer(m_mentionController, ConversationComposer::platformServices([state] {
        const auto scope = state ? state->context().currentSessionScope() : std::nullopt;
        return ChatOutgoingCopies().userDirectory(scope ? scope->userId : QString());
    }),
        this);
    m_composer->setImagesEnabled(true);
    m_composer->setFilesEnabled(true);
    m_composer->setSubmitMediaHandler([this](const ImMediaDraft &draft) { return submitMedia(draft); });
    column->addWidget(m_composer);
}

void ConversationPage::connectState()
{
    ConversationPageState *state = m_state.get();
    connect(state, &ConversationPageState::changed, this, &ConversationPage::render);
    connect(state, &ConversationPageState::toastRequested, this,
        [this](const QString &text) { NuvoToast::show(this, text); });
    connect(state, &ConversationPageState::inputDismissRequested, m_composer, [this] { m_composer->dismissInput(); });
    // Scrolling to the end, voice and the message menu.
    connectVoiceAndActions();
    connect(m_mentionController, &ConversationMentionController::valueChanged, this,
        [this] { m_state->sending().handleInputChanged(m_mentionController->text()); });
    connect(m_composer, &ConversationComposer::messageRequested, this,
        [this](const QString &text) { NuvoToast::show(this, text); });
    connect(m_composer, &ConversationComposer::cancelReplyRequested, this,
        [this] { m_state->sending().clearReplyTarget(); });
    connect(m_timeline, &MessageTimelineView::messageShown, this,
        [this](const QString &text) { NuvoToast::show(this, text); });
    connect(m_timeline, &MessageTimelineView::inputDismissRequested, this, [this] { m_state->dismissConversationInput(); });
    connect(m_timeline, &MessageTimelineView::mentionActivated, this, [this](qint64 userId) {
        if (userId > 0 && m_router && m_routeCurrent)
            fireAndForget(m_router->push(AppRoutes::publicUserProfilePath(userId, true), {}));
    });
    connect(m_timeline->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { reportScroll(); });
    connect(m_timeline->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { reportScroll(); });
    connect(m_errorView, &ConversationError::retryRequested, this,
        [this] { fireAndForget(m_state->load().connectAndLoad()); });
    connect(m_offlineRetry, &QPushButton::clicked, this, [this] {
        if (!m_state->load().state().loading)
            fireAndForget(m_state->load().connectAndLoad());
    });
    connect(m_newMessagesButton, &QPushButton::clicked, this, [this] { m_state->history().scrollToBottom(true); });
    connect(m_header, &ConversationHeader::backRequested, this, [this] { fireAndForget(returnFromConversation()); });
    connect(m_header, &ConversationHeader::actionRequested, this, [this] {
        fireAndForget(m_state->isGroup() ? openGroupSettings() : openPrivateSettings());
    });
    connect(m_historyHeader, &ConversationHistoryHeader::loadOlderRequested, this,
        [this] { fireAndForget(m_state->history().loadOlderMessages()); });
    // Only a hidden or minimised application is away; switching windows or programs is not (see AppForeground).
    AppForeground &foreground = AppForeground::instance();
    connect(&foreground, &AppForeground::resumed, this, [this] { m_state->setAppResumed(true); });
    connect(&foreground, &AppForeground::wentToBackground, this, [this] { m_state->setAppResumed(false); });
    if (m_router)
        connect(m_router, &AppRouter::locationChanged, this, [this] { updateRouteCurrent(); });
    listenToDisplayedValues();
}

void ConversationPage::startOnce()
{
    if (m_started)
        return;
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
    startOnce();
    updateRouteCurrent();
}

void ConversationPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateRouteCurrent();
}

void ConversationPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_state->history().didChangeMetrics();
}

void ConversationPage::updateRouteCurrent()
{
    // Without a router the page counts as current while it is shown.
    const bool current = isVisible() && (!m_router || m_router->currentPage() == this);
    const bool changed = current != m_routeCurrent;
    m_routeCurrent = current;
    if (m_started)
        m_state->setRouteCurrent(current);
    if (changed) {
        watchPeerPresence();
        renderHeader();
    }
}

bool ConversationPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_timelineHost && event->type() == QEvent::Resize)
        placeNewMessagesButton();
    // A press anywhere on the timeline closes the composer's panel; the timeline still gets the press.
    if (watched == m_timeline->viewport() && event->type() == QEvent::MouseButtonPress)
        m_state->dismissConversationInput();
    return QWidget::eventFilter(watched, event);
}

void ConversationPage::reportScroll()
{
    const QScrollBar *bar = m_timeline->verticalScrollBar();
    const int value = bar->value();
    const bool towardsStart = value < m_lastScrollValue;
    m_lastScrollValue = value;
    m_state->history().setScrollMetrics(
        ConversationScrollMetrics { double(value), double(bar->maximum()), double(value) });
    if (m_started)
        m_state->history().handleMessageScroll(towardsStart);
}

void ConversationPage::placeNewMessagesButton()
{
    const ConversationFrameStyle &style = ConversationFrameStyle::standard();
    const QSize size = m_newMessagesButton->sizeHint().expandedTo(QSize(0, style.newMessagesHeight));
    // Inside the messages' area, clear of the scroll bar.
    const QRect host = m_timeline->viewport()->geometry().translated(m_timeline->geometry().topLeft());
    m_newMessagesButton->setGeometry(host.right() - style.newMessagesInset - size.width() + 1,
        host.bottom() - style.newMessagesInset - style.newMessagesHeight + 1, size.width(), style.newMessagesHeight);
    m_newMessagesButton->raise();
}
