/*
 * Finds the summary that gives a conversation row its picture, trying the profile map before
 * asking the server about the single group. A lookup awaits the map, then queries the repository
 * directly, pausing between tries on a timer held by a life object that disposal ends. The refetch
 * of the map goes through one shared refresher, so several rows that lack a picture at the same
 * moment cause one rebuild. The lookup checks that it is still mounted and its session unchanged
 * before it returns a summary or begins another request.
 */
#include "viewmodels/messages/chat_group_conversation_profile_lookup.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/chat_group_repository_providers.h"
#include "api/client/api_exception.h"
#include "async/completer.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "providers/ref.h"
#include "providers/selection.h"
#include "utils/clock.h"
#include "utils/text.h"

#include <chrono>

namespace {

using namespace std::chrono_literals;

constexpr int kProfileLookupAttempts = 3;

// The trimmed provider id is compared with imGroupId as it stands, so the caller must pass an id
// that is already trimmed. A summary without a provider id, or with an id of 0 or less, doesn't
// match.
bool profileLookupActiveMatch(const std::optional<ChatGroupSummary> &summary, const QString &imGroupId)
{
    return summary && summary->id > 0 && summary->status == QLatin1String("active")
        && summary->myStatus == QLatin1String("active") && summary->providerGroupId
        && Text::trim(*summary->providerGroupId) == imGroupId;
}

// Finding the key is not enough: the entry must also be active, carry the same id and have a
// picture. Otherwise the result is empty and the caller goes on to its next source.
std::optional<ChatGroupSummary> profileLookupFromMap(const GroupProfileRefresh::Map &map, const QString &imGroupId)
{
    const auto found = map.constFind(imGroupId);
    if (found == map.constEnd())
        return std::nullopt;
    std::optional<ChatGroupSummary> summary = *found;
    if (profileLookupActiveMatch(summary, imGroupId) && hasChatGroupConversationAvatar(summary))
        return summary;
    return std::nullopt;
}

// Errors that a retry in the same session would not cure. The status is tested beside the type, so
// a 403 ends the lookup whatever type it carries; a timeout without a status just costs one
// attempt.
bool profileLookupEndsOn(const ApiException &error)
{
    const std::optional<int> status = error.statusCode();
    return error.type() == ApiExceptionType::unauthorized || error.type() == ApiExceptionType::cancelled
        || status == 401 || status == 403;
}

// A lookup's own life: disposal marks it and ends the pause it is in.
struct ProfileLookupLife {
    bool disposed = false;
    std::unique_ptr<ClockTimer> timer;
    // A copy of the completer the running pause awaits, so that dispose() can complete it; empty
    // while no pause runs.
    std::optional<Completer<void>> pause;

    // A stopped timer sends no timeout, so the pause has to be completed here or its coroutine
    // would stay suspended. The flag is set first, because the resumed lookup reads it to decide
    // whether to go on.
    void dispose()
    {
        disposed = true;
        if (timer)
            timer->stop();
        if (pause)
            pause->complete();
    }
};

QCoro::Task<void> profileLookupPause(std::shared_ptr<ProfileLookupLife> life, Clock *clock, std::chrono::milliseconds span)
{
    // A pause begun after disposal would last its full span, since dispose() found no completer to
    // complete.
    if (life->disposed)
        co_return;
    Completer<void> pause;
    life->pause = pause;
    life->timer = clock->createTimer();
    QObject::connect(life->timer.get(), &ClockTimer::timeout, life->timer.get(), [pause]() mutable { pause.complete(); });
    life->timer->start(span, true);
    auto waiting = pause.future();
    co_await std::move(waiting);
    // Cleared so that a later disposal doesn't complete a pause that is already over.
    life->pause.reset();
}

} // namespace

bool hasChatGroupConversationAvatar(const std::optional<ChatGroupSummary> &summary)
{
    return summary && (!Text::isBlank(summary->avatarUrl) || !summary->avatarMembers.isEmpty());
}

GroupProfileRefresh::GroupProfileRefresh(std::function<QCoro::Task<Map>()> refetch)
    : m_refetch(std::move(refetch))
{
}

QCoro::Task<GroupProfileRefresh::Map> GroupProfileRefresh::refresh()
{
    return m_flight.run(m_refetch);
}

const Provider<Clock *> groupProfileLookupClockProvider(
    "groupProfileLookupClockProvider", [](Ref &) { return &Clock::system(); });

const Provider<std::shared_ptr<GroupProfileRefresh>> sharedGroupProfileRefreshProvider =
    Provider<std::shared_ptr<GroupProfileRefresh>>::autoDispose("sharedGroupProfileRefreshProvider", [](Ref &ref) {
        (void)ref.watch(sessionIdentityProvider);
        // The refetch runs later than this build, so it holds the container and not the build's
        // own ref.
        ProviderContainer *container = &ref.container();
        return std::make_shared<GroupProfileRefresh>([container]() -> QCoro::Task<GroupProfileRefresh::Map> {
            // A new build of the map, which its own watchers see too; the lookups read it without depending on it.
            (void)container->refresh(chatGroupConversationProfilesProvider);
            auto building = container->future(chatGroupConversationProfilesProvider);
            co_return co_await std::move(building);
        });
    });

// The ref and the id are parameters taken by value because the coroutine still uses them after it
// suspends, when a reference to a caller's argument could dangle.
const AsyncProviderFamily<std::optional<ChatGroupSummary>, QString> chatGroupConversationProfileLookupProvider
    = AsyncProviderFamily<std::optional<ChatGroupSummary>, QString>::autoDispose("chatGroupConversationProfileLookupProvider",
        [](Ref ref, QString rawImGroupId) -> QCoro::Task<std::optional<ChatGroupSummary>> {
            const QString imGroupId = Text::trim(rawImGroupId);
            // Watched values rerun the lookup when they change, and they are all read before the
            // first await.
            const SessionIdentity identity = ref.watch(sessionIdentityProvider);
            const bool barrierRaised = ref.watch(sessionTerminationBarrierProvider);
            const bool authenticated = ref.watch(
                select(sessionStoreProvider, [](const SessionState &session) { return session.isAuthenticated(); }));
            if (barrierRaised || !authenticated || imGroupId.isEmpty())
                co_return std::nullopt;
            const std::shared_ptr<ChatGroupRepository> repository = ref.watch(chatGroupRepositoryProvider);
            const std::shared_ptr<GroupProfileRefresh> refresher = ref.watch(sharedGroupProfileRefreshProvider);
            Clock *clock = ref.read(groupProfileLookupClockProvider);
            auto life = std::make_shared<ProfileLookupLife>();
            ref.onDispose([life] { life->dispose(); });
            ProviderContainer *container = &ref.container();
            // Reads through the container, so checking adds no dependency to the lookup. Comparing
            // the identity also catches a session switch that has not yet disposed this run.
            const auto isCurrent = [ref, life, identity, container] {
                return ref.mounted() && !life->disposed && container->read(sessionIdentityProvider) == identity
                    && !container->read(sessionTerminationBarrierProvider);
            };

            try {
                auto mapping = container->future(chatGroupConversationProfilesProvider);
                const GroupProfileRefresh::Map map = co_await std::move(mapping);
                if (!isCurrent())
                    co_return std::nullopt;
                if (std::optional<ChatGroupSummary> found = profileLookupFromMap(map, imGroupId))
                    co_return found;
            } catch (...) {
                // A map that failed to build is not final: in an unchanged session control falls
                // through to the direct attempts.
                if (!isCurrent())
                    co_return std::nullopt;
            }

            // Limits the map refetch to one per lookup. For a group that stays without a picture,
            // attempt 0 makes a request and the refetch, and attempts 1 and 2 make a request each.
            bool refreshedOnce = false;
            for (int attempt = 0; attempt < kProfileLookupAttempts; ++attempt) {
                if (!isCurrent())
                    co_return std::nullopt;
                if (attempt > 0) {
                    // The waits are 1000 ms before attempt 1 and 2000 ms before attempt 2, so
                    // pauses add at most 3 s.
                    auto pausing = profileLookupPause(life, clock, attempt == 1 ? 1000ms : 2000ms);
                    co_await std::move(pausing);
                    if (!isCurrent())
                        co_return std::nullopt;
                }
                try {
                    ChatGroupMineQuery query;
                    query.providerGroupId = imGroupId;
                    query.limit = 1;
                    auto listing = repository->fetchMine(QStringLiteral("active"), query);
                    const CursorPage<ChatGroupSummary> page = co_await std::move(listing);
                    if (!isCurrent())
                        co_return std::nullopt;
                    // An empty page uses up this attempt; after the last one the loop ends with no
                    // summary.
                    if (page.items.isEmpty())
                        continue;
                    // An answer about another group, or about one that is not active, ends the
                    // lookup at once, as waiting for a picture would be pointless.
                    if (page.items.size() > 1 || !profileLookupActiveMatch(page.items.first(), imGroupId))
                        co_return std::nullopt;
                    if (hasChatGroupConversationAvatar(page.items.first()))
                        co_return page.items.first();
                    if (refreshedOnce)
                        continue;
                    refreshedOnce = true;
                    std::optional<ChatGroupSummary> refreshed;
                    // The inner try keeps a refetch error away from profileLookupEndsOn, so even
                    // an unauthorized refetch doesn't end the lookup.
                    try {
                        auto refreshing = refresher->refresh();
                        const GroupProfileRefresh::Map map = co_await std::move(refreshing);
                        refreshed = profileLookupFromMap(map, imGroupId);
                    } catch (...) {
                        // A failed refetch uses up the one refetch; the next attempt asks directly again.
                    }
                    if (!isCurrent())
                        co_return std::nullopt;
                    if (refreshed)
                        co_return refreshed;
                } catch (const ApiException &error) {
                    if (profileLookupEndsOn(error))
                        co_return std::nullopt;
                } catch (...) {
                }
            }
            co_return std::nullopt;
        });
