#include "viewmodels/messages/conversation_page_state.h"

#include "async/fire_and_forget.h"
#include "models/im/im_client_exception.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_connection_providers.h"
#include "stores/groups/group_access_providers.h"
#include "stores/groups/group_capture_coordinator.h"
#include "stores/groups/group_capture_coordinator_providers.h"
#include "stores/messages/c2c_guard_providers.h"
#include "utils/action_guard.h"
#include "utils/clock.h"
#include "viewmodels/messages/c2c_read_reporter.h"
#include "viewmodels/messages/c2c_read_state.h"
#include "viewmodels/messages/conversation_message_action_overlay_controller.h"
#include "viewmodels/messages/conversation_page_texts.h"
#include "viewmodels/messages/group_read_state.h"

#include <QTimer>
#include <QUuid>

#include <cmath>
#include <utility>

namespace {

std::optional<QString> normalizedPageText(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    const QString trimmed = value->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

std::optional<QString> ConversationPageFields::errorMessage() const
{
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const ImClientException &failure) {
        return failure.message();
    } catch (...) {
        return ConversationPageTexts::kServiceFailed;
    }
}

ConversationPageState::ConversationPageState(
    ProviderContainer &container, ConversationPageArgs args, Clock *clock, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_args(std::move(args))
    , m_clock(clock ? *clock : Clock::system())
{
    m_layoutClock.start();
    m_fields.captureSurfaceKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Made with the state rather than at start, so that nothing reached before start() meets a missing one.
    m_peerReadState = std::make_unique<C2cReadState>(m_args.conversation.targetId);
    m_groupReadState = std::make_unique<GroupReadState>(m_args.conversation.targetId);
    m_groupReadReporter = std::make_unique<C2cReadReporter>(
        [this] { return canReportGroupRead(); }, [this] { return syncGroupReadReceipts(); }, m_clock);
    m_readReporter = std::make_unique<C2cReadReporter>(
        [this] { return canReportC2cRead(); }, [this] { return sendConversationRead(); }, m_clock);
    m_actionOverlay = new ConversationMessageActionOverlayController(this);
    connect(this, &ConversationPageState::messageMenuDismissRequested, m_actionOverlay,
        &ConversationMessageActionOverlayController::dismiss);
    m_copyLinkGuard = std::make_shared<ActionGuard>();
    m_openLinkGuard = std::make_shared<ActionGuard>();
}

ConversationPageState::~ConversationPageState()
{
    if (m_attached)
        teardown();
}

void ConversationPageState::update(const std::function<void(ConversationPageFields &)> &change)
{
    change(m_fields);
    Q_EMIT changed();
}

void ConversationPageState::start()
{
    if (m_started)
        return;
    m_started = true;
    m_attached = true;
    m_pageIdentity = m_container.read(sessionIdentityProvider);
    m_fields.title = normalizedPageText(m_args.title);
    m_fields.avatarUrl = normalizedPageText(m_args.avatarUrl);
    if (isGroup())
        m_captureCoordinator = m_container.read(groupCaptureCoordinatorProvider);
    m_eventSubscription = chatClient()->events().subscribe(this, [this](const ImEvent &event) { onEvent(event); });
    subscribeToReadCache();
    subscribeToInAppShares();
    QTimer::singleShot(0, this, [this] { refreshFriendRemarks(); });
    fireAndForget(connectAndLoad());
}

void ConversationPageState::setRouteCurrent(bool current)
{
    m_routeCurrent = current;
    if (!m_attached)
        return;
    if (current) {
        m_readReporter->wake();
        if (!m_fields.routeWasCurrent) {
            m_groupReadState->invalidateQueries();
            m_groupReadReporter->request();
        }
    }
    m_fields.routeWasCurrent = current;
    if (current && !m_fields.captureRegistered)
        fireAndForget(prepareCaptureContext());
    captureSurfaceVisibilityChanged();
}

void ConversationPageState::setAppResumed(bool resumed)
{
    m_appResumed = resumed;
    if (m_attached && !resumed)
        fireAndForget(stopVoicePlayback());
    if (!m_attached || !resumed || m_fields.loading)
        return;
    m_readReporter->wake();
    m_groupReadReporter->wake();
    fireAndForget(refreshAfterRecovery());
}

void ConversationPageState::teardown()
{
    if (!m_attached)
        return;
    m_attached = false;
    m_layoutClock.invalidate();
    if (m_sendWaitTimer)
        m_sendWaitTimer->stop();
    m_eventSubscription.disconnect();
    disconnect(m_readCacheSubscription);
    m_readReporter->dispose();
    m_groupReadReporter->dispose();
    endGroupWork();
    ++m_fields.playbackRequest;
    ++m_fields.recordingRequest;
    m_actionOverlay->dismiss();
    disposeVoice();
    releaseIdleMediaSources();
}

void ConversationPageState::setScrollMetrics(std::optional<ConversationScrollMetrics> metrics)
{
    m_scrollMetrics = metrics;
}

void ConversationPageState::handleMessageScroll(bool towardsStart)
{
    if (m_scrollMetrics && !m_fields.loading && !m_fields.olderHistoryFailed && towardsStart
        && m_scrollMetrics->extentBefore < kOlderHistoryThreshold)
        fireAndForget(loadOlderMessages());
    if (m_fields.newMessageCount > 0 && nearMessageBottom() && m_attached)
        update([](ConversationPageFields &f) { f.newMessageCount = 0; });
}

bool ConversationPageState::nearMessageBottom() const
{
    if (!m_scrollMetrics)
        return true;
    double distance = m_scrollMetrics->maxExtent - m_scrollMetrics->offset;
    if (std::isnan(distance))
        return false;
    if (distance < 0)
        distance = 0;
    return distance <= kNearBottomDistance;
}

void ConversationPageState::handleInputChanged(const QString &text)
{
    if (!m_attached)
        return;
    const bool hasText = !text.trimmed().isEmpty();
    if (hasText != m_fields.hasInputText)
        update([hasText](ConversationPageFields &f) { f.hasInputText = hasText; });
}

void ConversationPageState::didChangeMetrics()
{
    m_fields.lastMetricsChangeMs = layoutClockMs();
}

qint64 ConversationPageState::layoutClockMs() const
{
    return m_layoutClock.isValid() ? m_layoutClock.elapsed() : 0;
}

void ConversationPageState::scrollToBottom(bool onOpen)
{
    if (m_fields.newMessageCount > 0)
        update([](ConversationPageFields &f) { f.newMessageCount = 0; });
    Q_EMIT scrollToBottomRequested(onOpen);
}

std::optional<ConversationPageSessionScope> ConversationPageState::currentSessionScope() const
{
    if (!m_attached)
        return std::nullopt;
    const SessionIdentity identity = m_container.read(sessionIdentityProvider);
    if (!(identity == m_pageIdentity))
        return std::nullopt;
    const SessionState session = m_container.read(sessionStoreProvider);
    if (!session.isAuthenticated())
        return std::nullopt;
    return ConversationPageSessionScope { session.userId.value_or(QString()).trimmed(), session.generation };
}

std::optional<qint64> ConversationPageState::currentSessionGeneration() const
{
    const auto scope = currentSessionScope();
    if (!scope)
        return std::nullopt;
    return scope->generation;
}

bool ConversationPageState::isCurrentSessionScope(const ConversationPageSessionScope &scope) const
{
    const auto current = currentSessionScope();
    return current && *current == scope;
}

void ConversationPageState::requireCurrentSessionGeneration(qint64 generation) const
{
    if (currentSessionGeneration() != generation)
        throw ImClientException(ConversationPageTexts::kSessionChanged, std::nullopt, ImFailureKind::Unknown);
}

void ConversationPageState::requireCurrentSessionScope(
    const ConversationPageSessionScope &scope, bool requireActiveC2c) const
{
    if (!isCurrentSessionScope(scope))
        throw ImClientException(ConversationPageTexts::kSessionChanged, std::nullopt, ImFailureKind::Unknown);
    if (requireActiveC2c)
        this->requireActiveC2c();
}

void ConversationPageState::requireActiveC2c() const
{
    if (const GroupAccessEndRef end = groupAccessEnd()) {
        throw ImClientException(
            end->dissolved ? ConversationPageTexts::kGroupDissolved : ConversationPageTexts::kGroupLeft, std::nullopt,
            ImFailureKind::Unknown);
    }
    if (isGroup())
        return;
    if (!m_fields.c2cGuardSynced || !guardSyncReady())
        throw ImClientException(ConversationPageTexts::kGuardNotSynced, std::nullopt, ImFailureKind::Unknown);
    if (isC2cTerminated())
        throw ImClientException(ConversationPageTexts::kC2cEnded, std::nullopt, ImFailureKind::Unknown);
}

GroupAccessEndRef ConversationPageState::groupAccessEnd() const
{
    if (!isGroup())
        return nullptr;
    return m_container.read(groupAccessProvider).entry(m_args.conversation.targetId.trimmed());
}

std::shared_ptr<ImChatClient> ConversationPageState::chatClient() const
{
    return m_container.read(imChatClientProvider);
}

std::shared_ptr<ImConnectionController> ConversationPageState::connection() const
{
    return m_container.read(imConnectionStateProvider.notifier());
}

bool ConversationPageState::guardSyncReady() const
{
    return m_container.read(c2cGuardSyncReadyProvider);
}

bool ConversationPageState::isC2cTerminated() const
{
    if (isGroup())
        return false;
    if (!m_container.read(c2cGuardSnapshotProvider).canOpen(m_args.conversation))
        return true;
    return m_container.read(c2cTerminatedPeersProvider).contains(m_args.conversation.targetId);
}

bool ConversationPageState::isC2cBlocked() const
{
    if (isGroup())
        return false;
    if (!m_fields.c2cGuardSynced || !guardSyncReady())
        return true;
    return isC2cTerminated();
}

bool ConversationPageState::conversationClosed() const
{
    return isC2cTerminated() || groupAccessEnd() != nullptr;
}
