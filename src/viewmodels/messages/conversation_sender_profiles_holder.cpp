/*
 * Fetches the profiles of a group conversation's senders and opens a sender's profile page.
 * resolveGroupProfiles picks the ids worth asking for and awaits them batch by batch; each batch
 * marks its ids pending under a request number, asks the repository and merges the answer into the
 * state. Requests can overlap, so only the latest one to name an id may write its result or clear
 * its pending mark. The holder or the session may be gone after a co_await, so both are checked
 * before results are stored. openMessageProfile runs apart from this, behind its own flag.
 */
#include "viewmodels/messages/conversation_sender_profiles_holder.h"

#include "api/chat/group_message_context_repository.h"
#include "api/chat/group_message_context_repository_providers.h"
#include "async/fire_and_forget.h"
#include "constants/routes/app_routes.h"
#include "providers/provider_container.h"
#include "services/chat/chat_message_profile_resolver.h"
#include "services/chat/chat_message_profile_resolver_provider.h"
#include "viewmodels/messages/conversation_page_texts.h"

#include <qcoro/qcorotimer.h>

#include <QPointer>

#include <algorithm>
#include <utility>

namespace {

constexpr qsizetype kProfileBatchSize = 50;
constexpr int kProfileFailureLimit = 3;

// Names and avatars follow the newer profile version, the role the newer membership version.
GroupMessageUserProfile mergeGroupProfile(const GroupMessageUserProfile &old, const GroupMessageUserProfile &fresh)
{
    // Equal versions take the fresh values. With old versions 5 (profile) and 2 (membership)
    // against fresh 4 and 3, the old name and avatar stay, the fresh role is taken, and the result
    // carries 5 and 3, so a later answer is measured against the newest of each.
    GroupMessageUserProfile merged = fresh;
    if (fresh.profileVersion < old.profileVersion) {
        merged.displayName = old.displayName;
        merged.avatarUrl = old.avatarUrl;
    }
    if (fresh.membershipVersion < old.membershipVersion)
        merged.role = old.role;
    merged.profileVersion = std::max(old.profileVersion, fresh.profileVersion);
    merged.membershipVersion = std::max(old.membershipVersion, fresh.membershipVersion);
    return merged;
}

} // namespace

ConversationSenderProfilesHolder::ConversationSenderProfilesHolder(ConversationPageContext &context)
    : ConversationSectionHolder(ConversationSenderProfilesState {}, context)
{
}

ConversationSenderProfilesHolder::~ConversationSenderProfilesHolder() = default;

QCoro::Task<void> ConversationSenderProfilesHolder::resolveGroupProfiles(
    QList<ImMessage> messages, std::optional<qint64> expectedSessionGeneration, bool force)
{
    const std::optional<qint64> &chatGroupId = m_context.args().chatGroupId;
    if (!m_context.isGroup() || !chatGroupId || *chatGroupId < 1)
        co_return;
    // Fixed once for the whole run: every batch is checked against this generation, so a session
    // change midway cannot carry the remaining ids into the new session.
    const std::optional<qint64> generation
        = expectedSessionGeneration ? expectedSessionGeneration : m_context.currentSessionGeneration();
    if (!generation)
        co_return;
    QStringList ids;
    QSet<QString> seen;
    for (const ImMessage &message : std::as_const(messages)) {
        const QString id = message.senderId.trimmed();
        if (message.kind == ImMessageKind::System || id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        // Settled ids include those given up after repeated failures. A forced run passes over
        // both sets, so it can ask for an id that an earlier request is still waiting on.
        if (!force && (state().settledProfileIds.contains(id) || state().pendingProfileIds.contains(id)))
            continue;
        ids.append(id);
    }
    const QPointer<ConversationSenderProfilesHolder> self(this);
    for (qsizetype start = 0; start < ids.size(); start += kProfileBatchSize) {
        // Batches run one after another: 120 ids go out as 50, 50 and 20.
        auto resolving = resolveGroupProfileBatch(ids.mid(start, kProfileBatchSize), *generation, force);
        co_await std::move(resolving);
        // self is tested first because m_context is reached through this holder, which may have
        // been destroyed during the wait.
        if (!self || m_context.currentSessionGeneration() != generation)
            co_return;
    }
}

QCoro::Task<void> ConversationSenderProfilesHolder::resolveGroupProfileBatch(
    QStringList batch, qint64 generation, bool force)
{
    const QPointer<ConversationSenderProfilesHolder> self(this);
    // If request 4 is waiting for an id and a forced request 5 takes it, the token becomes 5. The
    // answer to 4 then leaves that id alone, its pending mark included, while the batch's other
    // ids are still handled.
    const int request = state().profileRequest + 1;
    update([&batch, request](ConversationSenderProfilesState &f) {
        f.profileRequest = request;
        for (const QString &id : std::as_const(batch)) {
            f.profileRequestTokens.insert(id, request);
            f.pendingProfileIds.insert(id);
        }
    });
    // A newer request took the id over when its token moved on.
    const auto stillMarked = [request](const ConversationSenderProfilesState &f, const QString &id) {
        return f.profileRequestTokens.value(id) == request;
    };
    const std::shared_ptr<GroupMessageContextRepository> repository
        = m_context.container().read(groupMessageContextRepositoryProvider);
    std::optional<GroupMessageProfilesResolution> answer;
    bool failed = false;
    try {
        // The group id is dereferenced unchecked here: resolveGroupProfiles has already returned
        // if it is absent or below 1.
        auto resolving
            = repository->resolveUserProfiles(*m_context.args().chatGroupId, batch, m_context.conversation().targetId);
        answer = co_await std::move(resolving);
    } catch (...) {
        // Only noted here, so that a failure passes the same holder and session checks as an
        // answer before it touches the state.
        failed = true;
    }
    if (!self)
        co_return;
    if (m_context.currentSessionGeneration() == generation && (answer || failed)) {
        update([&](ConversationSenderProfilesState &f) {
            QHash<QString, GroupMessageUserProfile> profiles = f.groupProfiles;
            if (answer) {
                const QHash<QString, GroupMessageUserProfile> answered = answer->profilesByImUserId();
                for (const QString &id : std::as_const(batch)) {
                    if (!stillMarked(f, id))
                        continue;
                    const auto found = answered.constFind(id);
                    if (found == answered.constEnd()) {
                        // An answer that leaves an id out drops its old profile and counts as a
                        // failure. When the whole call fails, an unforced request keeps the old
                        // profile.
                        profiles.remove(id);
                        recordProfileLookupFailure(f, id);
                        continue;
                    }
                    const auto old = profiles.constFind(id);
                    profiles.insert(id, old == profiles.constEnd() ? *found : mergeGroupProfile(*old, *found));
                    f.settledProfileIds.insert(id);
                    // Clearing the count is what makes the limit apply to failures in a row.
                    f.profileFailureCounts.remove(id);
                }
            } else {
                for (const QString &id : std::as_const(batch)) {
                    if (!stillMarked(f, id))
                        continue;
                    // A failed forced refresh drops the names it meant to replace: they may be stale after settings.
                    if (force)
                        profiles.remove(id);
                    recordProfileLookupFailure(f, id);
                }
            }
            f.groupProfiles = std::move(profiles);
        });
    }
    // Runs even when the session changed and the result was dropped; an id left pending would be
    // skipped by every later unforced run.
    update([&batch, &stillMarked](ConversationSenderProfilesState &f) {
        for (const QString &id : std::as_const(batch)) {
            if (stillMarked(f, id))
                f.pendingProfileIds.remove(id);
        }
    });
}

// Works on the state passed in because it is called inside update(): a nested update() would be
// overwritten when the outer one stores its copy.
void ConversationSenderProfilesHolder::recordProfileLookupFailure(
    ConversationSenderProfilesState &state, const QString &imUserId)
{
    const int failures = state.profileFailureCounts.value(imUserId, 0) + 1;
    state.profileFailureCounts.insert(imUserId, failures);
    // Given up after three failures in a row: only a forced refresh asks again.
    if (failures < kProfileFailureLimit)
        state.settledProfileIds.remove(imUserId);
    else
        state.settledProfileIds.insert(imUserId);
}

QCoro::Task<void> ConversationSenderProfilesHolder::openMessageProfile(ImMessage message)
{
    const auto scope = m_context.currentSessionScope();
    if (!scope || state().openingProfile || !m_context.isRouteCurrent())
        co_return;
    const QPointer<ConversationSenderProfilesHolder> self(this);
    // Set before the first suspension, so a second tap during the lookup returns at the check
    // above.
    update([](ConversationSenderProfilesState &f) { f.openingProfile = true; });
    const ConversationPageSessionScope taken = *scope;
    // Captures the guarded pointer and a copy of the scope, so it can still be called after the
    // holder is gone; it then returns false before touching the context.
    const std::function<bool()> stillHere = [self, taken] {
        return self && self->m_context.isAttached() && self->m_context.isCurrentSessionScope(taken)
            && self->m_context.isRouteCurrent();
    };
    // Held for the whole lookup: a new session identity replaces the provider's resolver, never this one.
    const std::shared_ptr<ChatMessageProfileResolver> resolver
        = m_context.container().read(chatMessageProfileResolverProvider);
    try {
        auto resolving = resolver->resolve(
            m_context.args().chatGroupId, m_context.conversation(), stillHere, message.isMine, message.senderId);
        const std::optional<qint64> userId = co_await std::move(resolving);
        if (stillHere()) {
            if (userId && *userId >= 1) {
                const ConversationRouteActions actions = m_context.routeActions();
                // The push is not awaited, so its failure never reaches the catch below and needs
                // its own toast.
                fireAndForget(actions.push(AppRoutes::publicUserProfilePath(*userId, true)),
                    [self, stillHere](std::exception_ptr) {
                        if (stillHere())
                            self->m_context.toast(ConversationPageTexts::kProfileLoadFailed);
                    });
                // Taps until the profile page is up are ignored.
                auto frameEnd = QCoro::sleepFor(std::chrono::milliseconds(0));
                // A zero-length sleep resumes through the event loop, and the flag stays set until
                // then.
                co_await std::move(frameEnd);
            } else {
                m_context.toast(ConversationPageTexts::kProfileUnavailable);
            }
        }
    } catch (...) {
        if (stillHere())
            m_context.toast(ConversationPageTexts::kProfileLoadFailed);
    }
    // Reached on success, failure and a changed session alike; without it the flag would stay set
    // and block every later tap. The holder may have gone during either wait, hence the test.
    if (self)
        update([](ConversationSenderProfilesState &f) { f.openingProfile = false; });
}
