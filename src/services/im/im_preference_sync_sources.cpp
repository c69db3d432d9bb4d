/*
 * Adapts the preference repository to the page reader that the synchroniser calls. One call
 * fetches one page and copies its snapshots into entries; ids and cursors pass through unchecked,
 * which leaves their validation to readPages.
 */
#include "services/im/im_preference_sync_sources.h"

#include "api/im/conversation_preference_repository.h"
#include "api/im/conversation_preference_repository_providers.h"
#include "api/im/conversation_preference_snapshot.h"
#include "models/common/cursor_page.h"
#include "providers/ref.h"
#include "utils/clock.h"

namespace {

// Takes the repository by value, so the coroutine's own frame keeps it alive during the fetch,
// whatever happens to the reader.
QCoro::Task<ImPreferenceSyncPage> readPreferenceSyncPage(
    std::shared_ptr<ConversationPreferenceRepository> repository, ImConversationKind kind, std::optional<QString> cursor)
{
    const ConversationPreferenceType type
        = kind == ImConversationKind::C2c ? ConversationPreferenceType::c2c : ConversationPreferenceType::chatGroup;
    auto request = repository->fetch(std::move(cursor), type);
    const CursorPage<ConversationPreferenceSnapshot> page = co_await std::move(request);
    ImPreferenceSyncPage result;
    result.nextCursor = page.nextCursor;
    result.hasMore = page.hasMore;
    for (const ConversationPreferenceSnapshot &snapshot : page.items) {
        // Matched by position: hasPreference, muted and pinned could be swapped without a compile
        // error.
        result.entries.append(ImPreferenceSyncEntry {
            snapshot.providerId, snapshot.hasPreference, snapshot.muteNotifications, snapshot.pinned, snapshot.version });
    }
    co_return result;
}

} // namespace

const Provider<ImPreferenceSyncPageReader> imPreferenceSyncPageReaderProvider(
    "imPreferenceSyncPageReaderProvider", [](Ref &ref) {
        // Watched, so a changed repository leads to a new reader; readPages keeps the one it read
        // for all its pages.
        const std::shared_ptr<ConversationPreferenceRepository> repository
            = ref.watch(conversationPreferenceRepositoryProvider);
        return ImPreferenceSyncPageReader([repository](ImConversationKind kind, std::optional<QString> cursor) {
            return readPreferenceSyncPage(repository, kind, std::move(cursor));
        });
    });

const Provider<Clock *> imNotificationPreferenceClockProvider(
    "imNotificationPreferenceClockProvider", [](Ref &) { return &Clock::system(); });
