#include "viewmodels/messages/message_tab_badge_count.h"

#include "models/im/im_conversation_list.h"
#include "providers/ref.h"
#include "viewmodels/messages/im_conversation_view_model_providers.h"
#include "viewmodels/messages/message_center_summary_providers.h"

const Provider<qint64> messageTabBadgeCountProvider("messageTabBadgeCountProvider", [](Ref &ref) -> qint64 {
    qint64 count = 0;
    if (const std::optional<MessageCenterSummary> summary = ref.watch(visibleMessageCenterSummaryProvider))
        count += std::max<qint64>(summary->total(), 0);
    // The list keeps its unread sum as it changes: a live update costs the badge nothing more.
    const AsyncValue<ImConversationList> conversations = ref.watch(displayedImConversationsProvider);
    if (conversations.hasValue())
        count += conversations.value().unreadTotal();
    return count;
});
