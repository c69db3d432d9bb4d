/*
 * Looks up the names, avatars and roles of a group's message senders, and opens a sender's profile
 * page on request. A lookup filters the sender ids against the settled and pending sets, then
 * sends them on in batches; each batch stamps its ids with a request number, awaits the repository
 * and merges the answers into groupProfiles. The id sets, counts and tokens are written straight
 * to m_fields, while groupProfiles and openingProfile change through update(). Both paths hold a
 * guarded pointer to the page and test it and the session after waiting, because either may have
 * changed by then.
 */
#include "viewmodels/messages/conversation_page_state.h"

#include "api/chat/group_message_context_repository.h"
#include "api/chat/group_message_context_repository_providers.h"
#include "async/fire_and_forget.h"
#include "constants/routes/app_routes.h"
#include "providers/provider_container.h"
#include "services/chat/chat_message_profile_resolver.h"
#include "services/chat/chat_message_profile_resolver_provider.h"
#include "viewmodels/messages/conversation_page_texts.h"

#include <qcoro/qcorotimer.h>

#include <QSet>

#include <algorithm>
#include <utility>

namespace {

constexpr qsizetype kProfileBatchSize = 50;
constexpr int kProfileFailureLimit = 3;

// Names and avatars follow the newer profile version, the role the newer membership version.
GroupMessageUserProfile mergeGroupProfile(const GroupMessageUserProfile &old, const GroupMessageUserProfile &fresh)
{
    // Starting from the fresh copy means equal versions take the fresh values. With old versions 5
    // (profile) and 2 (membership) and fresh versions 4 and 3, the name and avatar stay old, the
    // role is fresh, and the result carries 5 and 3.
    GroupMessageUserProfile merged = fresh;
    if (fresh.profileVersion < old.profileVersion) {
        merged.displayName = old.displayName;
        merged.avatarUrl = old.avatarUrl;
    }
    if (fresh.membershipVersion < old.membershipVersion)
        merged.role = old.role;
    // Keeping the higher of each version lets the next merge still recognise an answer that is
    // older than the data kept here.
    merged.profileVersion = std::max(old.profileVersion, fresh.profileVersion);
    merged.membershipVersion = std::max(old.membershipVersion, fresh.membershipVersion);
    return merged;
}

} // namespace

QCoro::Task<void> ConversationPageState::resolveGroupProfiles(
    QList<ImMessage> messages, std::optional<qint64> expectedSessionGeneration, bool force)
{
    if (!isGroup() || !m_args.chatGroupId || *m_args.chatGroupId < 1)
        co_return;
    // A generation given by the caller wins over the current one. It is fixed here so that all
    // batches of this call are measured against the same session.
    const std::optional<qint64> generation
        = expectedSessionGeneration ? expectedSessionGeneration : currentSessionGeneration();
    if (!generation)
        co_return;
    QStringList ids;
    QSet<QString> seen;
    for (const ImMessage &message : std::as_const(messages)) {
        const QString id = message.senderId.trimmed();
        if (message.kind == ImMessageKind::System || id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        // Settled covers ids already answered as well as those given up on. A forced call passes
        // over both sets, so it also asks again for an id that another request is still waiting
        // for.
        if (!force && (m_fields.settledProfileIds.contains(id) || m_fields.pendingProfileIds.contains(id)))
            continue;
        ids.append(id);
    }
    const QPointer<ConversationPageState> self(this);
    // Batches run one after another: 120 ids go out as 50, 50 and 20, and a change of session in
    // between stops the rest.
    for (qsizetype start = 0; start < ids.size(); start += kProfileBatchSize) {
        auto resolving = resolveGroupProfileBatch(ids.mid(start, kProfileBatchSize), *generation, force);
        co_await std::move(resolving);
        if (!self || currentSessionGeneration() != generation)
            co_return;
    }
}

QCoro::Task<void> ConversationPageState::resolveGroupProfileBatch(QStringList batch, qint64 generation, bool force)
{
    const QPointer<ConversationPageState> self(this);
    // The newest request owns an id. If request 7 asks for A and B and request 8 then asks for A,
    // request 7 may store or fail B only, whichever of the two returns first.
    const int request = ++m_fields.profileRequest;
    for (const QString &id : std::as_const(batch)) {
        m_fields.profileRequestTokens.insert(id, request);
        m_fields.pendingProfileIds.insert(id);
    }
    const auto stillMarked = [this, request](const QString &id) {
        return m_fields.profileRequestTokens.value(id) == request;
    };
    const std::shared_ptr<GroupMessageContextRepository> repository
        = m_container.read(groupMessageContextRepositoryProvider);
    std::optional<GroupMessageProfilesResolution> answer;
    bool failed = false;
    // A failure is only noted here, so that the code below still runs and takes the ids out of the
    // pending set.
    try {
        auto resolving = repository->resolveUserProfiles(*m_args.chatGroupId, batch, m_args.conversation.targetId);
        answer = co_await std::move(resolving);
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    // An answer that belongs to another session is dropped, but the pending marks at the end are
    // cleared all the same.
    if (currentSessionGeneration() == generation) {
        if (answer) {
            const QHash<QString, GroupMessageUserProfile> answered = answer->profilesByImUserId();
            // The changes are made on a copy and moved in at the end, so a whole batch costs one
            // update() call.
            QHash<QString, GroupMessageUserProfile> profiles = m_fields.groupProfiles;
            bool any = false;
            for (const QString &id : std::as_const(batch)) {
                if (!stillMarked(id))
                    continue; // a newer request took the id over
                any = true;
                const auto found = answered.constFind(id);
                // An id missing from a successful answer counts as a failed lookup, and its shown
                // profile is removed even without force.
                if (found == answered.constEnd()) {
                    profiles.remove(id);
                    recordProfileLookupFailure(id);
                    continue;
                }
                const auto old = profiles.constFind(id);
                profiles.insert(id, old == profiles.constEnd() ? *found : mergeGroupProfile(*old, *found));
                m_fields.settledProfileIds.insert(id);
                m_fields.profileFailureCounts.remove(id);
            }
            if (any)
                update([&profiles](ConversationPageFields &f) { f.groupProfiles = std::move(profiles); });
        } else if (failed) {
            QHash<QString, GroupMessageUserProfile> profiles = m_fields.groupProfiles;
            // In the loop below, remove() stands to the left of the || so that it runs for each id
            // still owned, even once removed is already true.
            bool removed = false;
            for (const QString &id : std::as_const(batch)) {
                if (!stillMarked(id))
                    continue;
                // A failed forced refresh drops the names it meant to replace: they may be stale after settings.
                if (force)
                    removed = profiles.remove(id) > 0 || removed;
                recordProfileLookupFailure(id);
            }
            if (removed)
                update([&profiles](ConversationPageFields &f) { f.groupProfiles = std::move(profiles); });
        }
    }
    // Reached after success, failure and a session change alike. An id taken over by a newer
    // request keeps its pending mark until that request ends.
    for (const QString &id : std::as_const(batch)) {
        if (stillMarked(id))
            m_fields.pendingProfileIds.remove(id);
    }
}

void ConversationPageState::recordProfileLookupFailure(const QString &imUserId)
{
    // Failures 1 and 2 leave the id unsettled, so a later lookup may ask again; failure 3 settles
    // it. A successful answer deletes the count, so the next failure starts at 1 again.
    const int failures = m_fields.profileFailureCounts.value(imUserId, 0) + 1;
    m_fields.profileFailureCounts.insert(imUserId, failures);
    // Given up after three failures in a row: only a forced refresh asks again.
    if (failures < kProfileFailureLimit)
        m_fields.settledProfileIds.remove(imUserId);
    else
        m_fields.settledProfileIds.insert(imUserId);
}

QCoro::Task<void> ConversationPageState::openMessageProfile(ImMessage message)
{
    const auto scope = currentSessionScope();
    // openingProfile blocks a second opening while the first is still being resolved.
    if (!scope || m_fields.openingProfile || !m_routeCurrent)
        co_return;
    const QPointer<ConversationPageState> self(this);
    update([](ConversationPageFields &f) { f.openingProfile = true; });
    const ConversationPageSessionScope taken = *scope;
    // Tests the guarded pointer before touching the page, so it may be called after the page is
    // destroyed. The resolver and the push error handler both receive it.
    const std::function<bool()> stillHere
        = [self, taken] { return self && self->m_attached && self->isCurrentSessionScope(taken) && self->m_routeCurrent; };
    // Held for the whole lookup: a new session identity replaces the provider's resolver, never this one.
    const std::shared_ptr<ChatMessageProfileResolver> resolver = m_container.read(chatMessageProfileResolverProvider);
    try {
        auto resolving = resolver->resolve(m_args.chatGroupId, m_args.conversation, stillHere, message.isMine,
            message.senderId);
        const std::optional<qint64> userId = co_await std::move(resolving);
        if (stillHere()) {
            // A missing id or one below 1 cannot form a profile path and ends in the unavailable
            // message instead.
            if (userId && *userId >= 1) {
                const ConversationRouteActions actions = routeActions();
                fireAndForget(actions.push(AppRoutes::publicUserProfilePath(*userId, true)),
                    [self, stillHere](std::exception_ptr) {
                        if (stillHere())
                            Q_EMIT self->toastRequested(ConversationPageTexts::kProfileLoadFailed);
                    });
                // Taps until the profile page is up are ignored.
                auto frameEnd = QCoro::sleepFor(std::chrono::milliseconds(0));
                // The zero wait goes through the event loop once while openingProfile is still
                // set; the push itself is not awaited.
                co_await std::move(frameEnd);
            } else {
                Q_EMIT toastRequested(ConversationPageTexts::kProfileUnavailable);
            }
        }
    } catch (...) {
        if (stillHere())
            Q_EMIT toastRequested(ConversationPageTexts::kProfileLoadFailed);
    }
    // Placed after the try block so that the flag is cleared on success, on an unavailable profile
    // and on an exception.
    if (self)
        update([](ConversationPageFields &f) { f.openingProfile = false; });
}
