/*
 * Turns a group's string id into its numeric id through a one-row listing, polls governance under
 * that number, then fetches the detail and passes the result on to a profile refresh, a bus event
 * and a notice counter. The object or its scope may end during any wait, so each one is followed
 * by a check through a QPointer before members are used again. The repositories are held in local
 * shared pointers, so the waits don't reach them through the object.
 */
#include "viewmodels/messages/im_group_governance_refresher.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/chat_group_repository_providers.h"
#include "api/chat/group_governance_providers.h"
#include "api/chat/group_governance_repository.h"
#include "async/fire_and_forget.h"
#include "models/chat/chat_group_detail.h"
#include "models/chat/chat_group_summary.h"
#include "models/common/cursor_page.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "services/chat/chat_group_membership_refresh_coordinator.h"
#include "stores/groups/group_governance_change.h"

#include <qcoro/qcorotimer.h>

#include <chrono>

ImGroupGovernanceRefresher::ImGroupGovernanceRefresher(Ref &ref, ScopeCheck isCurrent, QObject *parent)
    : QObject(parent)
    , m_ref(ref)
    , m_isCurrent(std::move(isCurrent))
{
}

ImGroupGovernanceRefresher::~ImGroupGovernanceRefresher() = default;

// Tests the pointer first, because the scope check is a member and can be called only while the
// object exists.
bool ImGroupGovernanceRefresher::stillCurrent(
    const QPointer<ImGroupGovernanceRefresher> &self, const ImConversationSessionScope &scope)
{
    return self && self->m_isCurrent(scope);
}

// Both parameters are taken by value, so the coroutine frame owns them across the waits.
QCoro::Task<void> ImGroupGovernanceRefresher::refresh(QString groupId, ImConversationSessionScope scope)
{
    // A second call for a group in progress returns at once and isn't queued.
    if (m_inFlight.contains(groupId))
        co_return;
    m_inFlight.insert(groupId);
    const QPointer<ImGroupGovernanceRefresher> self(this);
    const std::shared_ptr<ChatGroupRepository> groups = m_ref.read(chatGroupRepositoryProvider);
    const std::shared_ptr<GroupGovernanceRepository> governance = m_ref.read(groupGovernanceRepositoryProvider);
    try {
        ChatGroupMineQuery query;
        query.providerGroupId = groupId;
        query.limit = 1;
        auto listing = groups->fetchMine(QStringLiteral("active"), query);
        const CursorPage<ChatGroupSummary> page = co_await std::move(listing);
        // An empty listing ends the refresh quietly, with no polling.
        if (stillCurrent(self, scope) && page.items.size() == 1) {
            const qint64 number = page.items.first().id;
            bool current = true;
            for (int poll = 1; poll <= kPolls; ++poll) {
                if (!stillCurrent(self, scope)) {
                    current = false;
                    break;
                }
                auto asking = governance->pending(number);
                const Json answer = co_await std::move(asking);
                if (!stillCurrent(self, scope)) {
                    current = false;
                    break;
                }
                // A missing or non-string status counts as not idle and leads to another poll.
                const auto status = answer.find("status");
                if (status != answer.end() && status->is_string() && status->get<std::string>() == "idle")
                    break;
                // No pause follows the last poll, so 12 polls make at most 11 pauses. Running out
                // of polls leaves `current` true, and the detail is still fetched.
                if (poll < kPolls) {
                    auto pause = QCoro::sleepFor(std::chrono::milliseconds(kPollDelayMs));
                    co_await std::move(pause);
                }
            }
            if (current && stillCurrent(self, scope)) {
                auto fetching = groups->fetchDetail(number);
                const ChatGroupDetail detail = co_await std::move(fetching);
                if (stillCurrent(self, scope)) {
                    // Clears the account's group summaries and refetches this group's into the profile overlay.
                    const auto refresh = self->m_ref.read(chatGroupMembershipRefreshProvider.notifier());
                    // Not awaited, so the two notifications below don't depend on how it ends.
                    fireAndForget(refresh->refreshAfterGovernanceChange(detail), [](std::exception_ptr) {});
                    // The message-center counts (the group notices among them) follow the change on the bus.
                    GroupGovernanceChange::publish(*self->m_ref.read(entityChangeBusProvider), groupId, number);
                    self->m_ref.read(groupManagementNoticeRefreshProvider.notifier())->increment();
                }
            }
        }
    } catch (...) {
        // a governance refresh ends silently
    }
    // Reached after an exception too; otherwise the group could never be refreshed again.
    if (self)
        self->m_inFlight.remove(groupId);
}
