/*
 * Carries out the owner's admin selection and group transfer, the visit to the management page,
 * and the resuming of a change left running on the server. editAdmins and transferOwner collect a
 * choice through the page's functions, then give the screen's guard a body that sends each change
 * through changeGovernance, which submits it, waits until it settles, refreshes the views and
 * reads the pending change again. resumeGovernance takes the same path from the wait onwards,
 * starting with the change the server already has. The holder may be destroyed during an await, so
 * the code goes on through a QPointer afterwards.
 */
#include "viewmodels/messages/chat_group_settings_admin_holder.h"

#include "api/chat/chat_group_repository_providers.h"
#include "api/chat/group_governance_providers.h"
#include "api/chat/group_governance_repository.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/provider_container.h"
#include "services/chat/chat_group_membership_refresh_coordinator.h"
#include "utils/json_read.h"
#include "viewmodels/messages/chat_group_settings_view_model.h"
#include "viewmodels/messages/message_center_summary_controller.h"
#include "viewmodels/messages/message_center_summary_providers.h"

#include <QPair>
#include <QPointer>

namespace {

// The answers of submit, pending, retry and waitFor all pass through here, so a status means the
// same wherever it came from.
QString chatGroupGovernanceStatus(const Json &change)
{
    return JsonRead::lenientString(change, "status");
}

} // namespace

ChatGroupSettingsAdminHolder::ChatGroupSettingsAdminHolder(ChatGroupSettingsContext &context, ChatGroupSettingsViewModel &screen)
    : ChatGroupSettingsSectionHolder(ChatGroupSettingsAdminState {}, context, screen)
{
}

ChatGroupSettingsAdminHolder::~ChatGroupSettingsAdminHolder() = default;

// The detail is tested first, so a status left in the state does not show as pending without a
// group. The optional is tested before it is dereferenced, because it is empty until the first
// answer.
bool ChatGroupSettingsAdminHolder::governancePending() const
{
    return screen().state().detail && state().governanceStatus
        && (*state().governanceStatus == u"pending" || *state().governanceStatus == u"needs_attention");
}

bool ChatGroupSettingsAdminHolder::needsAttention() const
{
    // An empty optional compares unequal to a value, so this is false before the first answer.
    return state().governanceStatus == QStringLiteral("needs_attention");
}

void ChatGroupSettingsAdminHolder::recordGovernanceStatus(const QString &status)
{
    // The change just settled is what the page knows: a later read of the pending change that fails (a former
    // owner may no longer read it) must not leave the change shown as running.
    if (m_context.isCurrent())
        update([&](ChatGroupSettingsAdminState &s) { s.governanceStatus = status; });
}

QCoro::Task<void> ChatGroupSettingsAdminHolder::loadGovernance()
{
    // The QPointer turns null when the holder is destroyed; this must not be used after the await.
    const QPointer<ChatGroupSettingsAdminHolder> self(this);
    const std::shared_ptr<GroupGovernanceRepository> repository
        = m_context.container().read(groupGovernanceRepositoryProvider);
    try {
        auto reading = repository->pending(m_context.chatGroupId());
        const Json change = co_await std::move(reading);
        if (self && self->m_context.isCurrent())
            self->update([&](ChatGroupSettingsAdminState &s) { s.governanceStatus = chatGroupGovernanceStatus(change); });
    } catch (...) {
        // A failed read keeps the change shown before.
    }
}

QCoro::Task<void> ChatGroupSettingsAdminHolder::editAdmins(ChooseAdmins choose)
{
    // The flag blocks a second tap during the selection, when the screen is not busy yet; busy
    // blocks it while another guarded action runs.
    if (state().adminEditRunning || !m_context.isCurrent() || !screen().state().isOwner() || screen().state().busy)
        co_return;
    const QPointer<ChatGroupSettingsAdminHolder> self(this);
    setFlag(&ChatGroupSettingsAdminState::adminEditRunning, true);
    // The failure is kept and handled after the try, as the flag still has to be lowered at the
    // end.
    std::exception_ptr loadFailure;
    try {
        // The loader is copied into the coroutine frame. The captures of a lambda coroutine live
        // in the function object, so they would dangle if the holder and its member went away
        // while the members load.
        const auto loadAllMembers = m_loadAllMembers;
        auto loading = loadAllMembers();
        co_await std::move(loading);
    } catch (...) {
        loadFailure = std::current_exception();
    }
    if (self && loadFailure) {
        self->m_context.toast(ChatGroupSettingsViewModel::failureText(loadFailure, kMembersFailed));
    } else if (self) {
        QList<ChatGroupMember> candidates;
        QSet<qint64> admins;
        for (const ChatGroupMember &member : self->screen().state().members) {
            // The owner and inactive members can be neither promoted nor demoted here. With owner
            // 1, active admin 2, active member 3 and inactive admin 4, the candidates are 2 and 3
            // and the present admins are 2.
            if (member.status != u"active" || member.role == u"owner")
                continue;
            candidates.append(member);
            if (member.role == u"admin")
                admins.insert(member.userId);
        }
        // A selection that throws leaves this empty and counts as one that was closed.
        std::optional<QSet<qint64>> chosen;
        try {
            chosen = co_await choose(candidates, admins);
        } catch (...) {
        }
        // An unchanged set submits nothing and shows no success text. With admins {2, 3} and {3,
        // 4} chosen, the list becomes 4 to "admin", then 2 to "member"; 3 is left out. The group
        // goes from two admins to three and back to two.
        if (self && chosen && *chosen != admins) {
            // Promotions go first, so the group never has fewer admins on the way than before and after.
            QList<QPair<ChatGroupMember, QString>> changes;
            for (const ChatGroupMember &member : candidates) {
                if (chosen->contains(member.userId) && member.role != u"admin")
                    changes.append({ member, QStringLiteral("admin") });
            }
            for (const ChatGroupMember &member : candidates) {
                if (!chosen->contains(member.userId) && member.role == u"admin")
                    changes.append({ member, QStringLiteral("member") });
            }
            // The changes run one after another, each settled before the next is submitted. An
            // exception from changeGovernance leaves the loop, so changes already settled stay and
            // the rest are not sent.
            auto body = [self, changes]() -> QCoro::Task<void> {
                for (const auto &[member, action] : changes) {
                    if (!self || !self->m_context.isCurrent())
                        co_return;
                    co_await self->changeGovernance(member, action);
                }
            };
            co_await self->screen().guard(std::move(body), QStringLiteral("群管理员已更新"));
        }
    }
    if (self)
        self->setFlag(&ChatGroupSettingsAdminState::adminEditRunning, false);
}

// Takes the member and the action by value, because the coroutine outlives the caller's
// expressions. Failures are thrown on to the body running under the guard, after the shown status
// has been brought up to date.
QCoro::Task<void> ChatGroupSettingsAdminHolder::changeGovernance(ChatGroupMember member, QString action)
{
    const QPointer<ChatGroupSettingsAdminHolder> self(this);
    const std::shared_ptr<GroupGovernanceRepository> repository
        = m_context.container().read(groupGovernanceRepositoryProvider);
    const qint64 groupId = m_context.chatGroupId();
    // Tells a failure of the change itself from one in the refresh that follows it.
    bool waited = false;
    std::exception_ptr failure;
    try {
        auto submitting = repository->submit(groupId, member, action);
        const Json change = co_await std::move(submitting);
        if (!self || !self->m_context.isCurrent())
            co_return;
        // Shown before the wait starts, so the page can display the change as pending while the
        // server works on it.
        self->update([&](ChatGroupSettingsAdminState &s) { s.governanceStatus = chatGroupGovernanceStatus(change); });
        // The predicate is asked during the wait and tests the pointer first, so it can still be
        // called after the holder is gone.
        auto waiting = repository->waitFor(groupId, change, [self] { return self && self->m_context.isCurrent(); });
        const Json settled = co_await std::move(waiting);
        waited = true;
        if (self)
            self->recordGovernanceStatus(chatGroupGovernanceStatus(settled));
        if (self && self->m_context.isCurrent())
            co_await self->refreshGovernanceViews();
        if (self && self->m_context.isCurrent())
            co_await self->loadGovernance();
    } catch (...) {
        // A handler may not contain co_await, so the exception is stored and the clean-up runs
        // below.
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    if (self && self->m_context.isCurrent()) {
        // Submitting may have failed after the server took the change, so the pending change is
        // read again instead of assuming that nothing happened.
        co_await self->loadGovernance();
        // The pointer is tested again because the read above was awaited.
        const bool idle = self && self->state().governanceStatus == QStringLiteral("idle");
        // With nothing pending and no settled answer seen, the roles on display may be out of
        // date, so they are refreshed. If waitFor had already answered, the failure came from the
        // steps after it and the refresh is not repeated.
        if (self && !waited && idle)
            co_await self->refreshGovernanceViews();
    }
    // Thrown even when the holder is gone.
    std::rethrow_exception(failure);
}

// Brings the role displays in line after a change: the membership refresh is awaited first, then
// the profile change is published, the message summary and the notices are renewed, and the screen
// loads last. A page that stopped being current during the first step skips the others.
QCoro::Task<void> ChatGroupSettingsAdminHolder::refreshGovernanceViews()
{
    const QPointer<ChatGroupSettingsAdminHolder> self(this);
    // A pointer to the container is taken up front, since it outlives the context and so needs no
    // access through the holder later.
    ProviderContainer *container = &m_context.container();
    // Without a detail there is no group to hand to the membership refresh, but the later steps
    // still run.
    if (screen().state().detail) {
        auto refreshing = container->read(chatGroupMembershipRefreshProvider.notifier())
                              ->refreshAfterGovernanceChange(*screen().state().detail);
        co_await std::move(refreshing);
    }
    if (!self || !self->m_context.isCurrent())
        co_return;
    StaleChange::publish(*container->read(entityChangeBusProvider), kChatGroupProfilesKind);
    container->invalidate(messageCenterSummaryProvider);
    container->read(groupManagementNoticeRefreshProvider.notifier())->increment();
    co_await self->screen().load();
}

// Picks up the change the server reports now, not the status shown on the page, which may be old.
QCoro::Task<void> ChatGroupSettingsAdminHolder::resumeGovernance()
{
    const QPointer<ChatGroupSettingsAdminHolder> self(this);
    auto body = [self]() -> QCoro::Task<void> {
        const std::shared_ptr<GroupGovernanceRepository> repository
            = self->m_context.container().read(groupGovernanceRepositoryProvider);
        const qint64 groupId = self->m_context.chatGroupId();
        auto reading = repository->pending(groupId);
        Json change = co_await std::move(reading);
        if (!self || !self->m_context.isCurrent())
            co_return;
        // A retry is sent for the owner alone; for others a change that needs attention is simply
        // waited for. The answer to the retry replaces change, so the test below judges the new
        // status: "needs_attention" may become "pending" and is then waited for.
        if (chatGroupGovernanceStatus(change) == u"needs_attention" && self->screen().state().isOwner()) {
            auto retrying = repository->retry(groupId, JsonRead::lenientText(change, "id"));
            change = co_await std::move(retrying);
        }
        // An idle answer means the change has already settled; the wait is skipped, but the views
        // are still refreshed because the page may have missed the outcome.
        if (chatGroupGovernanceStatus(change) != u"idle") {
            auto waiting = repository->waitFor(groupId, change, [self] { return self && self->m_context.isCurrent(); });
            change = co_await std::move(waiting);
        }
        // Recorded before the refresh and the new read, so a failure in either leaves the settled
        // status on display.
        if (self)
            self->recordGovernanceStatus(chatGroupGovernanceStatus(change));
        if (self && self->m_context.isCurrent())
            co_await self->refreshGovernanceViews();
        if (self && self->m_context.isCurrent())
            co_await self->loadGovernance();
    };
    // No success text is passed, as the outcome may be that nothing was left to resume.
    co_await screen().guard(std::move(body), std::nullopt);
}

// Asks for the member, then for a confirmation, and submits the transfer as an ordinary change
// with the action "transfer". A closed selection, a refusal or an exception from either function
// ends it without a request.
QCoro::Task<void> ChatGroupSettingsAdminHolder::transferOwner(ChooseMember choose, ConfirmMember confirm)
{
    if (state().ownerTransferRunning || !m_context.isCurrent() || !screen().state().isOwner() || screen().state().busy)
        co_return;
    const QPointer<ChatGroupSettingsAdminHolder> self(this);
    setFlag(&ChatGroupSettingsAdminState::ownerTransferRunning, true);
    try {
        const std::optional<ChatGroupMember> chosen = co_await choose();
        // The operands are evaluated left to right: confirm is asked once a member is chosen on a
        // current page, and the page is tested again because the confirmation may stay open for
        // long.
        if (self && chosen && self->m_context.isCurrent() && co_await confirm(*chosen) && self
            && self->m_context.isCurrent()) {
            const ChatGroupMember member = *chosen;
            auto body = [self, member]() -> QCoro::Task<void> {
                co_await self->changeGovernance(member, QStringLiteral("transfer"));
            };
            co_await self->screen().guard(std::move(body), QStringLiteral("群主已转让"));
        }
    } catch (...) {
    }
    if (self)
        self->setFlag(&ChatGroupSettingsAdminState::ownerTransferRunning, false);
}

// Open to managers, not just the owner. The flag is separate from busy, so the screen does not
// count as busy while the page is open.
QCoro::Task<void> ChatGroupSettingsAdminHolder::openManagement(OpenPage open)
{
    if (!m_context.isCurrent() || !screen().state().isManager() || screen().state().busy || state().managementOpening)
        co_return;
    const QPointer<ChatGroupSettingsAdminHolder> self(this);
    setFlag(&ChatGroupSettingsAdminState::managementOpening, true);
    try {
        // The page's answer is ignored: the screen loads again either way, since roles or settings
        // may have changed there. If opening throws, the load is skipped.
        co_await open();
        if (self && self->m_context.isCurrent())
            co_await self->screen().load();
    } catch (...) {
    }
    if (self)
        self->setFlag(&ChatGroupSettingsAdminState::managementOpening, false);
}
