/*
 * Works out whether the user may type and reacts to changes in shared state. composerEnabled rests
 * on inputNoticeText, which in turn asks groupInputDisabledReason, so one chain yields both the
 * notice and the locked input. listenToSharedState connects the providers to the handle methods,
 * and each of these does nothing unless the page is attached. A handler then empties or filters
 * the messages, ends the conversation with an error, or starts a reload.
 */
#include "viewmodels/messages/conversation_page_state.h"

#include "async/fire_and_forget.h"
#include "models/im/im_client_exception.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "services/im/im_connection_controller.h"
#include "services/im/im_connection_providers.h"
#include "stores/groups/group_access_providers.h"
#include "stores/groups/group_access_store.h"
#include "stores/messages/c2c_guard_providers.h"
#include "utils/clock.h"
#include "viewmodels/messages/conversation_page_texts.h"

#include <QDateTime>

namespace {

// The reference is dereferenced unchecked, so callers test it first.
QString accessEndedText(const GroupAccessEndRef &end)
{
    return end->dissolved ? ConversationPageTexts::kGroupDissolved : ConversationPageTexts::kGroupLeft;
}

// The page keeps its error as an exception pointer, so a plain text is wrapped in one. The kind
// Unknown means isTransientRecoveryFailure does not count it as passing.
std::exception_ptr chatFailure(const QString &message)
{
    return std::make_exception_ptr(ImClientException(message, std::nullopt, ImFailureKind::Unknown));
}

} // namespace

// A recorded end of access outranks the loaded detail, which may be older. Until a detail has been
// loaded there is no restriction to report.
std::optional<QString> ConversationPageState::groupInputDisabledReason() const
{
    if (const GroupAccessEndRef end = groupAccessEnd())
        return accessEndedText(end);
    if (!isGroup() || !m_fields.groupDetail)
        return std::nullopt;
    return groupInputDisabledReasonFor(*m_fields.groupDetail, now());
}

// The first matching reason wins: group status, then membership, then mute. A muted viewer of a
// dissolved group therefore reads that it is dissolved. The time is a parameter because a mute
// runs out without any change to the detail.
std::optional<QString> ConversationPageState::groupInputDisabledReasonFor(const ChatGroupDetail &detail, Instant now)
{
    if (detail.status != QStringLiteral("active")) {
        return detail.status == QStringLiteral("dissolved") ? ConversationPageTexts::kGroupDissolvedNoSend
                                                             : ConversationPageTexts::kGroupDisabledNoSend;
    }
    if (detail.membershipStatus != QStringLiteral("active"))
        return ConversationPageTexts::kGroupLeftNoSend;
    if (detail.isViewerMutedAt(now) && detail.muteUntil)
        return ConversationPageTexts::kMutedUntilPrefix + formatMuteUntil(*detail.muteUntil);
    return std::nullopt;
}

// Converts to local time and pads each part except the year to two digits: 7 March 2025, 9:05:59
// becomes 2025-03-07 09:05. Seconds are cut off, not rounded.
QString ConversationPageState::formatMuteUntil(Instant time)
{
    const QDateTime local = time.toLocalDateTime();
    const QDate date = local.date();
    const QTime clock = local.time();
    return QStringLiteral("%1-%2-%3 %4:%5")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(clock.hour(), 2, 10, QLatin1Char('0'))
        .arg(clock.minute(), 2, 10, QLatin1Char('0'));
}

// Offline reading comes first, because it locks the input whatever the state of the peer or group.
std::optional<QString> ConversationPageState::inputNoticeText() const
{
    if (m_fields.showingLocalRecords)
        return ConversationPageTexts::kOfflineReadOnly;
    if (isC2cTerminated())
        return ConversationPageTexts::kC2cEndedNoSend;
    return groupInputDisabledReason();
}

// An error or a running load disables the composer without a notice text, so an empty
// inputNoticeText alone does not mean that typing is allowed.
bool ConversationPageState::composerEnabled() const
{
    return !m_fields.error && !m_fields.loading && !inputNoticeText();
}

// A missing user id becomes an empty string, which fails to parse and gives no value, just like
// "abc". Surrounding spaces are tolerated: " 42 " gives 42.
std::optional<qint64> ConversationPageState::currentUserId() const
{
    const SessionState session = m_container.read(sessionStoreProvider);
    const QString text = session.userId.value_or(QString()).trimmed();
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return id;
}

// The header needs live history with more left to load, in a conversation that has not ended.
bool ConversationPageState::showsHistoryHeader() const
{
    return usesReadCache() && !m_fields.showingLocalRecords && !m_fields.noMoreHistory && !isC2cTerminated()
        && !groupAccessEnd();
}

Instant ConversationPageState::now() const
{
    return m_clock.now();
}

void ConversationPageState::dismissConversationInput()
{
    // The count rises with each request, so two requests in a row carry different numbers and can
    // be told apart.
    const int requests = ++m_fields.inputDismissSignal;
    Q_EMIT inputDismissRequested(requests);
}

// The handlers that must recognise a transition also receive the previous value. Guard readiness
// and session identity are judged by the new value alone.
void ConversationPageState::listenToSharedState()
{
    m_container.listen(this, imConnectionStateProvider,
        [this](const std::optional<ImConnectionState> &previous, const ImConnectionState &next) {
            handleConnectionStateChanged(previous, next);
        });
    m_container.listen(this, c2cTerminatedPeersProvider,
        [this](const std::optional<QSet<QString>> &previous, const QSet<QString> &next) {
            handleTerminatedPeersChanged(previous, next);
        });
    m_container.listen(this, c2cGuardSnapshotProvider,
        [this](const std::optional<C2cGuardSnapshot> &previous, const C2cGuardSnapshot &next) {
            handleGuardSnapshotChanged(previous, next);
        });
    m_container.listen(this, c2cGuardSyncReadyProvider, [this](const bool &next) { handleGuardSyncReadyChanged(next); });
    m_container.listen(this, groupAccessProvider,
        [this](const std::optional<GroupAccessState> &previous, const GroupAccessState &next) {
            handleGroupAccessChanged(previous, next);
        });
    m_container.listen(this, sessionIdentityProvider, [this](const SessionIdentity &next) { handleSessionIdentityChanged(next); });
}

void ConversationPageState::handleConnectionStateChanged(
    std::optional<ImConnectionState> previous, ImConnectionState next)
{
    if (!m_attached || m_fields.loading)
        return;
    // Only a change from a known other state to Connected starts a recovery. A first report
    // without a previous value does not, and neither does Connected followed by Connected.
    if (previous && *previous != ImConnectionState::Connected && next == ImConnectionState::Connected)
        fireAndForget(refreshAfterRecovery());
}

void ConversationPageState::handleTerminatedPeersChanged(
    const std::optional<QSet<QString>> &previous, const QSet<QString> &next)
{
    if (!m_attached || isGroup())
        return;
    const QString peer = m_args.conversation.targetId;
    // Only a peer that has just left the set triggers a reload. It is deferred, and
    // reloadAfterGuardReopened checks the termination again when it runs.
    if (previous && previous->contains(peer) && !next.contains(peer))
        reloadAfterGuardReopened();
    if (isC2cTerminated())
        endConversation(ConversationPageTexts::kC2cEnded);
}

// Applies a new guard snapshot to what is already on screen: messages whose send time it does not
// permit are taken out, and the rest keep their order.
void ConversationPageState::handleGuardSnapshotChanged(
    const std::optional<C2cGuardSnapshot> &previous, const C2cGuardSnapshot &next)
{
    if (!m_attached || isGroup())
        return;
    const ImConversationKey &key = m_args.conversation;
    // Needs a step from closed to open; a snapshot that was open before only filters the list.
    if (previous && !previous->canOpen(key) && next.canOpen(key))
        reloadAfterGuardReopened();
    // The menu or the voice being played may belong to a message that the filter below removes, so
    // both are closed first.
    Q_EMIT messageMenuDismissRequested();
    fireAndForget(stopVoicePlayback());
    update([&next, &key](ConversationPageFields &f) {
        QList<ImMessage> kept;
        kept.reserve(f.messages.size());
        for (const ImMessage &message : std::as_const(f.messages)) {
            if (next.permits(key, message.sentAt))
                kept.append(message);
        }
        f.messages = kept;
        // The reply target is a separate copy, so filtering the list does not remove it.
        if (f.replyTarget && !next.permits(key, f.replyTarget->sentAt))
            f.replyTarget.reset();
        if (!next.canOpen(key))
            f.error = chatFailure(ConversationPageTexts::kC2cEnded);
    });
}

// When readiness arrives, the load is retried only if the page stands on an error. When readiness
// is lost, the messages and the reply target are dropped.
void ConversationPageState::handleGuardSyncReadyChanged(bool next)
{
    if (!m_attached || isGroup())
        return;
    if (next) {
        if (m_fields.error)
            reloadAfterGuardReopened();
        return;
    }
    Q_EMIT messageMenuDismissRequested();
    fireAndForget(stopVoicePlayback());
    update([](ConversationPageFields &f) {
        f.messages.clear();
        f.replyTarget.reset();
    });
}

void ConversationPageState::handleGroupAccessChanged(
    const std::optional<GroupAccessState> &previous, const GroupAccessState &next)
{
    if (!m_attached || !isGroup())
        return;
    const QString imGroupId = m_args.conversation.targetId.trimmed();
    // An end recorded now takes priority. Without one, the page loads again only if the previous
    // state held an entry for this group, meaning that access has come back.
    if (const GroupAccessEndRef end = next.entry(imGroupId)) {
        endConversation(accessEndedText(end));
        return;
    }
    if (previous && previous->contains(imGroupId) && !m_fields.loading && !m_fields.recovering)
        fireAndForget(connectAndLoad());
}

void ConversationPageState::handleSessionIdentityChanged(const SessionIdentity &next)
{
    // Compared with the identity held by the page, not with the one reported before, so a repeated
    // report of that identity leaves the content alone.
    if (!m_attached || next == m_pageIdentity)
        return;
    Q_EMIT messageMenuDismissRequested();
    clearLocalSendHistory();
    update([](ConversationPageFields &f) {
        f.messages.clear();
        f.failureCodes.clear();
        f.mediaDrafts.clear();
        f.heldMediaEchoes.clear();
    });
}

// Closes the conversation for a terminated peer or an ended group. The error it sets also keeps
// composerEnabled false.
void ConversationPageState::endConversation(const QString &reason)
{
    Q_EMIT messageMenuDismissRequested();
    clearLocalSendHistory();
    update([&reason](ConversationPageFields &f) {
        f.messages.clear();
        f.replyTarget.reset();
        f.error = chatFailure(reason);
    });
}
