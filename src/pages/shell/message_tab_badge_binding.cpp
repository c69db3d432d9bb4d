#include "pages/shell/message_tab_badge_binding.h"

#include "async/fire_and_forget.h"
#include "pages/shell/main_shell.h"
#include "providers/provider_container.h"
#include "viewmodels/messages/im_conversation_view_model_providers.h"
#include "viewmodels/messages/message_center_summary_providers.h"
#include "viewmodels/messages/message_tab_badge_count.h"

#include <QPointer>

#include <limits>

void bindMessageTabBadge(MainShell &shell, ProviderContainer &container)
{
    QPointer<MainShell> target(&shell);
    ProviderContainer *providers = &container;
    container.listen(&shell, messageTabBadgeCountProvider,
        [target](qint64 count) {
            if (target)
                target->setUnreadBadgeCount(static_cast<int>(std::min<qint64>(count, std::numeric_limits<int>::max())));
        },
        true);
    shell.setMessageSummaryRefresh([providers] { refreshMessageCenterSummary(*providers); });
    // Fresh content for the messages tab reloads the conversation list; nobody waits for it.
    shell.setConversationsRefresh([providers] {
        fireAndForget(providers->read(imConversationsProvider.notifier())->refresh(), [](std::exception_ptr) {});
    });
}
