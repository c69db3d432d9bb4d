// The administration of the group settings: admins, owner transfer, pending management changes and the management
// page, each change submitted to the governance service and waited for before the next.
#include "viewmodels/messages/chat_group_settings_view_model.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/chat_group_repository_providers.h"
#include "api/chat/group_governance_providers.h"
#include "api/chat/group_governance_repository.h"
#include "async/fire_and_forget.h"
#include "providers/provider_container.h"
#include "services/chat/chat_group_membership_refresh_providers.h"
#include "utils/json_read.h"
#include "viewmodels/messages/message_center_summary_controller.h"
#include "viewmodels/messages/message_center_summary_providers.h"

#include <QHash>
#include <QPointer>

namespace {

// The array order is the order of the fetches, and a separate chain of pages is read for each role
// in it.
const QString kChatGroupRoles[] = { QStringLiteral("owner"), QStringLiteral("admin"), QStringLiteral("member") };

} // namespace

// Builds the whole list in locals and replaces the state's members in one update after the last
// role. A request that throws leaves the members already shown as they were, and the exception
// reaches the caller; editAdmins turns it into a toast.
QCoro::Task<void> ChatGroupSettingsViewModel::loadAllMembers()
{
    // With 45 members in the group and 45 loaded nothing is requested. With 20 loaded the fetch
    // starts again from the first page, since merged begins empty and does not build on those 20.
    if (!state().isActive() || state().members.size() >= state().detail->memberCount)
        co_return;
    const QPointer<ChatGroupSettingsViewModel> self(this);
    const std::shared_ptr<ChatGroupRepository> repository = m_container.read(chatGroupRepositoryProvider);
    QList<ChatGroupMember> merged;
    // Maps a user id to that member's index in merged, so a duplicate is found without searching
    // the list.
    QHash<qint64, qsizetype> positions;
    for (const QString &role : kChatGroupRoles) {
        std::optional<QString> cursor;
        QSet<QString> used;
        while (true) {
            auto fetching
                = repository->fetchMembers(m_chatGroupId, QStringLiteral("active"), ChatGroupMemberQuery { cursor, {}, role });
            const CursorPage<ChatGroupMember> page = co_await std::move(fetching);
            for (const ChatGroupMember &member : page.items) {
                const auto found = positions.constFind(member.userId);
                if (found != positions.constEnd()) {
                    // A member can arrive twice, for instance when the role changes between two
                    // fetches. The later copy wins but keeps the earlier place: user 7 at index 3
                    // is overwritten there and the list does not grow.
                    merged[*found] = member;
                } else {
                    positions.insert(member.userId, merged.size());
                    merged.append(member);
                }
            }
            const QString next = page.nextCursor.value_or(QString()).trimmed();
            // A repeated cursor ends the role, otherwise a server that cycles would keep this loop
            // running. If the pages answer with cursors A, B and A again, the loop stops after the
            // third page, whose members are already merged.
            if (!page.hasMore || next.isEmpty() || used.contains(next))
                break;
            used.insert(next);
            cursor = next;
        }
    }
    if (self)
        self->update([&](ChatGroupSettingsState &s) { s.members = chatGroupMembersForDisplay(merged); });
}

// Loads the members, lets the owner choose the admins, then submits the difference between the old
// and the new set one change at a time.
QCoro::Task<void> ChatGroupSettingsViewModel::editAdmins(ChooseAdmins choose)
{
    if (state().adminEditRunning || !isCurrent() || !state().isOwner() || state().busy)
        co_return;
    const QPointer<ChatGroupSettingsViewModel> self(this);
    // Set before the first co_await, so a second call made while the members load or the chooser
    // is open returns at the check above.
    setFlag(&ChatGroupSettingsState::adminEditRunning, true);
    std::exception_ptr loadFailure;
    try {
        co_await loadAllMembers();
    } catch (...) {
        // The failure is kept rather than handled here, so control still reaches the end of the
        // method, where the running flag is cleared.
        loadFailure = std::current_exception();
    }
    if (self && loadFailure) {
        Q_EMIT self->toastRequested(failureText(loadFailure, kMembersFailed));
    } else if (self) {
        QList<ChatGroupMember> candidates;
        QSet<qint64> admins;
        for (const ChatGroupMember &member : self->state().members) {
            // The owner is not offered as a candidate, because ownership changes hands through
            // transferOwner.
            if (member.status != u"active" || member.role == u"owner")
                continue;
            candidates.append(member);
            if (member.role == u"admin")
                admins.insert(member.userId);
        }
        // Stays empty when the chooser throws, which then counts the same as a cancelled choice. A
        // set equal to the current admins submits nothing either.
        std::optional<QSet<qint64>> chosen;
        try {
            chosen = co_await choose(candidates, admins);
        } catch (...) {
        }
        if (self && chosen && *chosen != admins) {
            // Promotions go first, so the group never has fewer admins on the way than before and after.
            QList<QPair<ChatGroupMember, QString>> changes;
            // With admins 1 and 2 and a choice of 2 and 3, this loop adds 3 as admin, the next
            // adds 1 as member, and 2 gets no change. Chosen ids that are not candidates are
            // ignored, since both loops walk the candidates.
            for (const ChatGroupMember &member : candidates) {
                if (chosen->contains(member.userId) && member.role != u"admin")
                    changes.append({ member, QStringLiteral("admin") });
            }
            for (const ChatGroupMember &member : candidates) {
                if (!chosen->contains(member.userId) && member.role == u"admin")
                    changes.append({ member, QStringLiteral("member") });
            }
            // The batch is one guarded body with one success text. If a change throws, the loop
            // ends there: earlier changes stay made and later ones are not submitted.
            co_await self->guard(
                [self, changes]() -> QCoro::Task<void> {
                    for (const auto &[member, action] : changes) {
                        if (!self || !self->isCurrent())
                            co_return;
                        co_await self->changeGovernance(member, action);
                    }
                },
                QStringLiteral("群管理员已更新"));
        }
    }
    if (self)
        self->setFlag(&ChatGroupSettingsState::adminEditRunning, false);
}

// Submits one change ("admin", "member" or "transfer"), waits for it, then refreshes the views and
// the governance state. A failure is rethrown at the end, so the caller's batch stops.
QCoro::Task<void> ChatGroupSettingsViewModel::changeGovernance(ChatGroupMember member, QString action)
{
    const QPointer<ChatGroupSettingsViewModel> self(this);
    const std::shared_ptr<GroupGovernanceRepository> repository = m_container.read(groupGovernanceRepositoryProvider);
    // Tells a failure of the submission or the wait apart from one in the refreshes that follow a
    // finished wait.
    bool waited = false;
    std::exception_ptr failure;
    try {
        auto submitting = repository->submit(m_chatGroupId, member, action);
        const Json change = co_await std::move(submitting);
        if (!self || !self->isCurrent())
            co_return;
        // Published before the wait, so the state carries the pending change while it is being
        // processed.
        self->update([&](ChatGroupSettingsState &s) { s.governanceChange = change; });
        // The callback turns false once the view model is gone or no longer current, which tells
        // the repository that nobody needs the result.
        auto waiting = repository->waitFor(m_chatGroupId, change, [self] { return self && self->isCurrent(); });
        co_await std::move(waiting);
        waited = true;
        if (self && self->isCurrent())
            co_await self->refreshGovernanceViews();
        if (self && self->isCurrent())
            co_await self->loadGovernance();
    } catch (...) {
        // C++ does not allow co_await inside a catch handler, so the exception is stored and the
        // recovery runs below.
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    if (self && self->isCurrent()) {
        co_await self->loadGovernance();
        // An idle status after the reload means no change is pending any more, although submitting
        // or waiting failed. The change may have gone through, so the views are refreshed; after a
        // finished wait that refresh was already attempted.
        const bool idle = self && self->state().governanceChange
            && JsonRead::lenientString(*self->state().governanceChange, "status") == u"idle";
        if (self && !waited && idle)
            co_await self->refreshGovernanceViews();
    }
    std::rethrow_exception(failure);
}

// The membership refresh is awaited before the profiles and the summary are invalidated and the
// settings reloaded. Without a loaded detail that first step is skipped and the rest still runs.
QCoro::Task<void> ChatGroupSettingsViewModel::refreshGovernanceViews()
{
    const QPointer<ChatGroupSettingsViewModel> self(this);
    ProviderContainer *container = &m_container;
    if (state().detail) {
        auto refreshing
            = container->read(chatGroupMembershipRefreshProvider.notifier())->refreshAfterGovernanceChange(*state().detail);
        co_await std::move(refreshing);
    }
    if (!self || !self->isCurrent())
        co_return;
    // Nothing suspends between the check above and the call of load(), so the check still holds
    // there.
    container->invalidate(chatGroupConversationProfilesProvider);
    container->invalidate(messageCenterSummaryProvider);
    container->read(groupManagementNoticeRefreshProvider.notifier())->increment();
    co_await self->load();
}

// Picks up a change left pending earlier: reads it, retries it if needed, waits for it and
// refreshes. No success text is passed to guard.
QCoro::Task<void> ChatGroupSettingsViewModel::resumeGovernance()
{
    const QPointer<ChatGroupSettingsViewModel> self(this);
    co_await guard(
        [self]() -> QCoro::Task<void> {
            const std::shared_ptr<GroupGovernanceRepository> repository
                = self->m_container.read(groupGovernanceRepositoryProvider);
            const qint64 groupId = self->m_chatGroupId;
            auto reading = repository->pending(groupId);
            Json change = co_await std::move(reading);
            if (!self || !self->isCurrent())
                co_return;
            // Only the owner triggers the retry; for another viewer the change goes on to the wait
            // as it was read.
            if (JsonRead::lenientString(change, "status") == u"needs_attention" && self->state().isOwner()) {
                auto retrying = repository->retry(groupId, JsonRead::lenientText(change, "id"));
                // The retry's answer replaces the change, so the next test sees the new status and
                // skips the wait if that is already idle.
                change = co_await std::move(retrying);
            }
            if (JsonRead::lenientString(change, "status") != u"idle") {
                auto waiting = repository->waitFor(groupId, change, [self] { return self && self->isCurrent(); });
                co_await std::move(waiting);
            }
            if (self && self->isCurrent())
                co_await self->refreshGovernanceViews();
            if (self && self->isCurrent())
                co_await self->loadGovernance();
        },
        std::nullopt);
}

// Asks for a member, then for a confirmation, and submits the "transfer" action through
// changeGovernance.
QCoro::Task<void> ChatGroupSettingsViewModel::transferOwner(ChooseMember choose, ConfirmMember confirm)
{
    if (state().ownerTransferRunning || !isCurrent() || !state().isOwner() || state().busy)
        co_return;
    const QPointer<ChatGroupSettingsViewModel> self(this);
    setFlag(&ChatGroupSettingsState::ownerTransferRunning, true);
    try {
        const std::optional<ChatGroupMember> chosen = co_await choose();
        // The order matters: confirm is asked only after a choice, and self is tested again
        // because the view model may go away while the confirmation is open.
        if (self && chosen && self->isCurrent() && co_await confirm(*chosen) && self && self->isCurrent()) {
            const ChatGroupMember member = *chosen;
            co_await self->guard(
                [self, member]() -> QCoro::Task<void> { co_await self->changeGovernance(member, QStringLiteral("transfer")); },
                QStringLiteral("群主已转让"));
        }
    } catch (...) {
    }
    if (self)
        self->setFlag(&ChatGroupSettingsState::ownerTransferRunning, false);
}

// Reloads the settings once open completes, so changes made on the management page show up here.
// If open throws, the reload is skipped and no message is shown.
QCoro::Task<void> ChatGroupSettingsViewModel::openManagement(OpenPage open)
{
    if (!isCurrent() || !state().isManager() || state().busy || state().managementOpening)
        co_return;
    const QPointer<ChatGroupSettingsViewModel> self(this);
    setFlag(&ChatGroupSettingsState::managementOpening, true);
    try {
        co_await open();
        if (self && self->isCurrent())
            co_await self->load();
    } catch (...) {
    }
    if (self)
        self->setFlag(&ChatGroupSettingsState::managementOpening, false);
}
