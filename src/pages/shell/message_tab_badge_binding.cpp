#include "pages/shell/message_tab_badge_binding.h"

#include "pages/shell/main_shell.h"
#include "providers/provider_container.h"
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
}
