#include "viewmodels/messages/message_tab_badge_count.h"

#include "models/im/im_conversation.h"
#include "providers/ref.h"
#include "viewmodels/messages/im_conversation_view_model_providers.h"
#include "viewmodels/messages/message_center_summary_providers.h"

const Provider<qint64> messageTabBadgeCountProvider("messageTabBadgeCountProvider", [](Ref &ref) -> qint64 {
    qint64 count = 0;
    if (const std::optional<MessageCenterSummary> summary = ref.watch(visibleMessageCenterSummaryProvider))
        count += std::max<qint64>(summary->total(), 0);
    const AsyncValue<QList<ImConversation>> conversations = ref.watch(displayedImConversationsProvider);
    if (conversations.hasValue()) {
        for (const ImConversation &conversation : conversations.value())
            count += std::max<qint64>(conversation.unreadCount, 0);
    }
    return count;
});
