#include "viewmodels/messages/message_tab_badge_count.h"

#include "models/im/im_conversation_list.h"
#include "providers/ref.h"
#include "providers/selection.h"
#include "viewmodels/messages/im_conversation_view_model_providers.h"
#include "viewmodels/messages/message_center_summary_providers.h"

const Provider<qint64> messageTabBadgeCountProvider("messageTabBadgeCountProvider", [](Ref &ref) -> qint64 {
    qint64 count = 0;
    if (const std::optional<MessageCenterSummary> summary = ref.watch(visibleMessageCenterSummaryProvider))
        count += std::max<qint64>(summary->total(), 0);
    // The list keeps its unread sum as it changes, and the badge watches only that sum: a live update that leaves it
    // as it was (a new last message of a read conversation) does not rebuild the badge.
    count += ref.watch(select(displayedImConversationsProvider, [](const AsyncValue<ImConversationList> &conversations) {
        return conversations.hasValue() ? conversations.value().unreadTotal() : qint64(0);
    }));
    return count;
});
