/*
 * Carries out the switch changes of a group's settings and tells the user the outcome in toasts. A
 * group-wide switch checks its conditions, copies the detail, sets busy, sends the request,
 * compares the answer with the copy, stores it in the screen's state and clears busy. A preference
 * change runs through the screen's guard instead, feeds the shared remark and pin stores and
 * passes a changed pin on to the synchroniser. The holder can be destroyed during an await, so the
 * code after one goes through a QPointer and checks that the context is still current before it
 * touches the page.
 */
#include "viewmodels/messages/chat_group_settings_switches_holder.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/chat_group_repository_providers.h"
#include "api/chat/group_companion_repository_providers.h"
#include "api/chat/group_discovery_repository.h"
#include "api/chat/group_read_receipt_repository.h"
#include "api/client/api_exception.h"
#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_termination_barrier.h"
#include "providers/provider_container.h"
#include "services/im/im_connection_providers.h"
#include "services/im/im_notification_preference_providers.h"
#include "services/im/im_notification_preference_synchronizer.h"
#include "services/im/incoming_message_alert_policy.h"
#include "stores/groups/chat_group_conversation_remarks.h"
#include "stores/groups/group_member_nickname_preference.h"
#include "stores/groups/group_override_providers.h"
#include "stores/messages/conversation_pins.h"
#include "utils/json_format_error.h"
#include "viewmodels/messages/chat_group_settings_view_model.h"

#include <QPointer>

namespace {

constexpr qint64 kChatGroupStaleCode = 40904;

// A stale version or changed rights: the page loads again.
bool chatGroupSwitchNeedsReload(const ApiException &error)
{
    // An error without a code or a status compares unequal to these numbers, so it asks for no
    // reload.
    return error.code() == kChatGroupStaleCode || error.statusCode() == 403 || error.statusCode() == 412;
}

} // namespace

ChatGroupSettingsSwitchesHolder::ChatGroupSettingsSwitchesHolder(ChatGroupSettingsContext &context, ChatGroupSettingsViewModel &screen)
    : ChatGroupSettingsSectionHolder(ChatGroupSettingsSwitchesState {}, context, screen)
{
    // The callback ignores the value it is handed. followPending reads the set itself, so it can
    // also be called when the set is unchanged but the group id on screen is another.
    const QPointer<ChatGroupSettingsSwitchesHolder> self(this);
    context.container().listen(this, imNotificationPreferencePendingProvider, [self](const auto &) {
        if (self)
            self->followPending();
    });
}

ChatGroupSettingsSwitchesHolder::~ChatGroupSettingsSwitchesHolder() = default;

void ChatGroupSettingsSwitchesHolder::followPending()
{
    const ChatGroupSettingsState &group = screen().state();
    const QString imGroupId = group.imGroupId();
    const QSet<QString> &pending = m_context.container().read(imNotificationPreferencePendingProvider);
    update([&](ChatGroupSettingsSwitchesState &s) {
        // The two keys differ in trimming: for the id " g1 " the pin is looked up as
        // "pin:group:g1", the reminder as "group: g1 ". Trimming both would miss the reminder's
        // entry.
        s.pinPending = !imGroupId.isEmpty() && pending.contains(QStringLiteral("pin:group:") + imGroupId);
        s.notificationPending = group.detail
            && pending.contains(QStringLiteral("group:") + group.detail->providerGroupId.value_or(QString()));
    });
}

void ChatGroupSettingsSwitchesHolder::setBusy(bool busy)
{
    screen().update([busy](ChatGroupSettingsState &s) { s.busy = busy; });
}

QCoro::Task<void> ChatGroupSettingsSwitchesHolder::updatePreference(ChatGroupPreferenceChange change)
{
    // The request needs the version of the loaded preference, so without one the change is dropped
    // silently.
    if (!m_context.isCurrent() || !screen().state().preference)
        co_return;
    // Taken before anything is awaited: the store updates below also run after the page closed.
    ProviderContainer *container = &m_context.container();
    const SessionIdentity identity = m_context.pageIdentity();
    const QString imGroupId = screen().state().imGroupId();
    const qint64 groupId = m_context.chatGroupId();
    // From here on the local name hides the member function screen(), hence the this-> in its
    // initialiser.
    const QPointer<ChatGroupSettingsViewModel> screen(&this->screen());
    const QPointer<ChatGroupSettingsSwitchesHolder> self(this);
    // The captures live in the lambda object, not in the coroutine's frame, so whoever runs body
    // must keep it alive until the task has finished. The container is held as a plain pointer and
    // must outlive the request, even when the page does not.
    auto body = [self, screen, container, identity, imGroupId, groupId, change]() -> QCoro::Task<void> {
        const std::shared_ptr<ChatGroupRepository> repository = container->read(chatGroupRepositoryProvider);
        ChatGroupConversationPreferenceUpdate request;
        request.chatGroupId = groupId;
        request.conversationRemark = change.conversationRemark;
        request.muteNotifications = change.muteNotifications;
        request.pinned = change.pinned;
        request.version = screen->state().preference->version;
        auto saving = repository->updateConversationPreference(request);
        const ChatGroupConversationPreference answer = co_await std::move(saving);
        // The same session as the page's, whether the page is still there or not.
        if (container->read(sessionIdentityProvider) != identity || container->read(sessionTerminationBarrierProvider))
            co_return;
        if (screen)
            screen->update([&](ChatGroupSettingsState &s) { s.preference = answer; });
        // The stores get the values of the answer, not of the request, so a change of the mute
        // switch alone also brings them the server's current remark and pin.
        container->read(chatGroupConversationRemarksProvider.notifier())->offer(imGroupId, answer.conversationRemark);
        if (!imGroupId.isEmpty()) {
            container->read(conversationPinsProvider.notifier())
                ->offer(ImConversationKey::group(imGroupId), answer.pinned, answer.version);
            // This tests whether the field is set, not its value: a change with pinned = false is
            // submitted too, and one that only touches the remark is not.
            if (change.pinned && self)
                self->submitPin(answer);
        }
        // Presence counts here as well, so both muting and unmuting invalidate the provider.
        if (change.muteNotifications && !imGroupId.isEmpty())
            container->invalidate(imMessageSoundGroupMutedProvider(imGroupId));
    };
    co_await screen->guard(std::move(body), std::nullopt);
}

// Passes an already saved pin to the synchroniser without waiting for the result. A failure
// therefore undoes nothing in the preference and only shows kPinWaiting.
void ChatGroupSettingsSwitchesHolder::submitPin(const ChatGroupConversationPreference &preference)
{
    const QString imGroupId = screen().state().imGroupId();
    if (imGroupId.isEmpty())
        return;
    ProviderContainer &container = m_context.container();
    const std::shared_ptr<ImNotificationPreferenceSynchronizer> synchronizer
        = container.read(imNotificationPreferenceSynchronizerProvider);
    const std::shared_ptr<ImChatClient> client = container.read(imChatClientProvider);
    const QPointer<ChatGroupSettingsSwitchesHolder> self(this);
    // Can run long after submitPin has returned, when the page may be closed; then no toast is
    // shown.
    const auto failed = [self] {
        if (self && self->m_context.isCurrent())
            self->m_context.toast(kPinWaiting);
    };
    if (!synchronizer || !client) {
        failed();
        return;
    }
    // The lambda captures nothing and takes what it needs as parameters. The temporary closure is
    // gone once this statement ends, while by-value parameters live in the coroutine's frame,
    // where the shared pointers keep synchroniser and client alive until the submission is done.
    fireAndForget(
        [](std::shared_ptr<ImNotificationPreferenceSynchronizer> synchronizer, std::shared_ptr<ImChatClient> client,
            ImConversationKey key, bool pinned, qint64 version, std::function<void()> failed) -> QCoro::Task<void> {
            try {
                co_await synchronizer->submitConversationPin(*client, key, pinned, version);
            } catch (...) {
                failed();
            }
        }(synchronizer, client, ImConversationKey::group(imGroupId), preference.pinned, preference.version, failed));
}

// Submits the stored pin and its version once more. The repository is not called, so the
// preference keeps its version.
void ChatGroupSettingsSwitchesHolder::retryPin()
{
    if (m_context.isCurrent() && screen().state().preference)
        submitPin(*screen().state().preference);
}

// Switches finding the group by its code on or off. When a failure leaves the result open,
// confirmDiscovery reads the group back; when the request was refused, the refusal's message is
// shown.
QCoro::Task<void> ChatGroupSettingsSwitchesHolder::setDiscovery(bool enabled, Confirm confirm)
{
    const ChatGroupSettingsState &group = screen().state();
    // isOwner is false without a detail, so past this line group.detail holds a value.
    if (!m_context.isCurrent() || group.busy || group.loading || !group.isOwner() || !group.isManager())
        co_return;
    // Must be a copy: group refers to the screen's state, which setBusy changes next, and the
    // answer is later compared with the detail as it was before the request.
    const ChatGroupDetail before = *group.detail;
    const QPointer<ChatGroupSettingsSwitchesHolder> self(this);
    setBusy(true);
    // Starts as true so that switching off goes ahead without a question. A confirm that throws
    // counts as a no.
    bool asked = true;
    if (enabled) {
        try {
            asked = co_await confirm();
        } catch (...) {
            asked = false;
        }
    }
    // The page may have closed while the question was open.
    if (self && asked && self->m_context.isCurrent()) {
        const std::shared_ptr<GroupDiscoveryRepository> repository
            = m_context.container().read(groupDiscoveryRepositoryProvider);
        std::exception_ptr failure;
        try {
            auto saving = repository->update(before, enabled);
            const ChatGroupDetail answer = co_await std::move(saving);
            if (self && self->m_context.isCurrent()) {
                // An answer for another group or with the other value is thrown into the same
                // failure handling as a failed request.
                if (answer.id != before.id || answer.searchByCodeEnabled != enabled)
                    throw JsonFormatError("群号查找设置响应不一致");
                // An older answer is dropped without a toast, because the screen already holds a
                // newer detail.
                if (self->screen().isNotOlder(answer)) {
                    self->screen().update([&](ChatGroupSettingsState &s) { s.detail = answer; });
                    self->m_context.toast(enabled ? QStringLiteral("已允许通过群号找到本群")
                                                  : QStringLiteral("已关闭群号查找，已有成员和邀请不受影响"),
                        ToastKind::success);
                }
            }
        } catch (...) {
            // co_await is not allowed inside a catch handler, so the exception is kept and
            // examined after the block, where confirmDiscovery can be awaited.
            failure = std::current_exception();
        }
        if (failure && self && self->m_context.isCurrent()) {
            // Stays true for exceptions that are no ApiException, as they do not tell whether the
            // change was saved.
            bool readBack = true;
            bool reload = false;
            QString message;
            try {
                std::rethrow_exception(failure);
            } catch (const ApiException &api) {
                const ApiExceptionType type = api.type();
                // After these types the server may or may not have applied the change; a timeout,
                // for instance, can follow a successful save. Any other type counts as a refusal
                // and is not read back.
                readBack = type == ApiExceptionType::connection || type == ApiExceptionType::timeout
                    || type == ApiExceptionType::server || type == ApiExceptionType::invalidResponse
                    || type == ApiExceptionType::unknown || type == ApiExceptionType::cancelled;
                message = api.message();
                reload = chatGroupSwitchNeedsReload(api);
            } catch (...) {
            }
            if (readBack) {
                co_await self->confirmDiscovery(before);
            } else {
                self->m_context.toast(message);
                // Not awaited, so busy is cleared below without waiting for this load.
                if (reload)
                    fireAndForget(self->screen().load());
            }
        }
    }
    // A declined question ends here too, so the flag set before asking is cleared in that case as
    // well.
    if (self)
        self->setBusy(false);
}

// Fetches the group once and reports the value the server holds, which may be the old one: if
// switching on never arrived, the toast says that finding by code is off.
QCoro::Task<void> ChatGroupSettingsSwitchesHolder::confirmDiscovery(ChatGroupDetail before)
{
    if (!m_context.isCurrent())
        co_return;
    const QPointer<ChatGroupSettingsSwitchesHolder> self(this);
    const std::shared_ptr<ChatGroupRepository> repository = m_context.container().read(chatGroupRepositoryProvider);
    std::optional<ChatGroupDetail> read;
    try {
        auto fetching = repository->fetchDetail(before.id);
        read = co_await std::move(fetching);
    } catch (...) {
    }
    if (!self || !self->m_context.isCurrent())
        co_return;
    ChatGroupSettingsViewModel &screen = self->screen();
    // An equal version is accepted, since it is what an unapplied change leaves behind: with
    // before at version 4, a read at 4 or 5 passes and one at 3 does not. A failed fetch leaves
    // read empty and ends in the last toast.
    if (read && read->id == before.id && read->version >= before.version && screen.isNotOlder(*read)) {
        if (screen.applyUnavailableGroup(*read))
            co_return;
        screen.update([&](ChatGroupSettingsState &s) { s.detail = *read; });
        self->m_context.toast(read->searchByCodeEnabled ? QStringLiteral("已确认：群号查找已开启")
                                                        : QStringLiteral("已确认：群号查找已关闭"),
            ToastKind::success);
        co_return;
    }
    self->m_context.toast(QStringLiteral("暂时无法确认保存结果，请刷新查看"));
}

// Sets the join policy without asking first. A failure leaves the stored detail as it was, and
// only a stale version or changed rights load the page again.
QCoro::Task<void> ChatGroupSettingsSwitchesHolder::setApproval(bool enabled)
{
    const QString policy = enabled ? QStringLiteral("approval") : QStringLiteral("open");
    const ChatGroupSettingsState &group = screen().state();
    // The order matters: without a detail isOwner is false, which ends the test before
    // group.detail is dereferenced. A policy that is already set sends no request.
    if (!m_context.isCurrent() || group.busy || group.loading || !group.isOwner() || !group.isManager()
        || group.detail->joinPolicy == policy)
        co_return;
    const ChatGroupDetail before = *group.detail;
    const QPointer<ChatGroupSettingsSwitchesHolder> self(this);
    setBusy(true);
    const std::shared_ptr<ChatGroupRepository> repository = m_context.container().read(chatGroupRepositoryProvider);
    try {
        auto saving = repository->updateGroup(before, ChatGroupUpdate { {}, policy, {}, {} });
        const ChatGroupDetail answer = co_await std::move(saving);
        if (self && self->m_context.isCurrent()) {
            if (answer.id != before.id || answer.joinPolicy != policy)
                throw JsonFormatError("群审核设置响应与请求不一致");
            if (self->screen().isNotOlder(answer)) {
                self->screen().update([&](ChatGroupSettingsState &s) { s.detail = answer; });
                self->m_context.toast(
                    enabled ? QStringLiteral("已开启群审核") : QStringLiteral("已关闭群审核，已有申请仍需处理"),
                    ToastKind::success);
            }
        }
    } catch (const ApiException &api) {
        // Nothing is awaited in these handlers, so the failure can be dealt with here, without
        // keeping an exception_ptr.
        if (self && self->m_context.isCurrent()) {
            self->m_context.toast(api.message());
            if (chatGroupSwitchNeedsReload(api))
                fireAndForget(self->screen().load());
        }
    } catch (...) {
        if (self && self->m_context.isCurrent())
            self->m_context.toast(QStringLiteral("群审核设置保存失败，请稍后重试"));
    }
    if (self)
        self->setBusy(false);
}

// Switches read receipts for anyone who may manage members, not just the owner, and asks before
// switching off as well as on. On a failure the page is loaded again while it is still current, so
// it shows the server's value whatever the toast said.
QCoro::Task<void> ChatGroupSettingsSwitchesHolder::setReadReceipts(bool enabled, Confirm confirm)
{
    const ChatGroupSettingsState &group = screen().state();
    if (!m_context.isCurrent() || group.busy || !group.isManager() || m_governancePending())
        co_return;
    const ChatGroupDetail before = *group.detail;
    const QPointer<ChatGroupSettingsSwitchesHolder> self(this);
    setBusy(true);
    // Starts as false, so a confirm that throws counts as a no.
    bool asked = false;
    try {
        asked = co_await confirm();
    } catch (...) {
    }
    if (self && asked && self->m_context.isCurrent()) {
        const std::shared_ptr<GroupReadReceiptRepository> repository
            = m_context.container().read(groupReadReceiptRepositoryProvider);
        std::exception_ptr failure;
        try {
            auto saving = repository->update(before, enabled);
            const ChatGroupDetail answer = co_await std::move(saving);
            if (self && self->m_context.isCurrent()) {
                // The version must have grown: with before at 6, an answer at 6 is treated as a
                // failure even if its flag matches, and 7 passes.
                if (answer.id != before.id || answer.readReceiptsEnabled != enabled || answer.version <= before.version)
                    throw JsonFormatError("群已读回执设置响应不一致");
                if (self->screen().isNotOlder(answer))
                    self->screen().update([&](ChatGroupSettingsState &s) { s.detail = answer; });
                // Outside the check above, because the change is saved even when the screen
                // already holds a newer detail.
                self->m_context.toast(
                    enabled ? QStringLiteral("已开启，仅对新消息生效") : QStringLiteral("已关闭，仅对新消息生效"),
                    ToastKind::success);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && self && self->m_context.isCurrent()) {
            QString message = QStringLiteral("暂时无法确认保存结果，请查看刷新后的群设置");
            try {
                std::rethrow_exception(failure);
            } catch (const ApiException &api) {
                const qint64 code = api.code().value_or(0);
                const int status = api.statusCode().value_or(0);
                // Rights and version are tested before the error's type, so a 403 of type business
                // gets this text and not the server's message. A missing code or status became 0
                // and matches none of the numbers.
                if (status == 403 || code == 40301 || code == 40306)
                    message = QStringLiteral("管理权限已变化，请查看刷新后的群设置");
                else if (code == kChatGroupStaleCode || status == 412)
                    message = QStringLiteral("群设置已被其他管理员修改，请确认最新设置后重试");
                else if (api.type() == ApiExceptionType::connection || api.type() == ApiExceptionType::timeout)
                    message = QStringLiteral("网络异常，正在核实保存结果，请勿重复提交");
                else if (api.type() == ApiExceptionType::business || api.type() == ApiExceptionType::unauthorized)
                    message = api.message();
            } catch (...) {
            }
            self->m_context.toast(message);
            // Awaited, unlike the reloads of the other switches, so busy is cleared only after the
            // load has ended.
            co_await self->screen().load();
        }
    }
    if (self)
        self->setBusy(false);
}

// Shows the new value at once and puts the former one back when storing fails. Nothing is awaited
// in between, so plain references to the screen are enough and busy is cleared on both ways out.
QCoro::Task<void> ChatGroupSettingsSwitchesHolder::setShowMemberNickname(bool value)
{
    ChatGroupSettingsViewModel &screen = this->screen();
    if (screen.state().busy || !m_context.isCurrent() || screen.accessEnded())
        co_return;
    const bool before = screen.state().showMemberNickname;
    screen.update([value](ChatGroupSettingsState &s) {
        s.busy = true;
        s.showMemberNickname = value;
    });
    if (!setGroupShowMemberNickname(m_context.container(), m_context.chatGroupId(), value)) {
        screen.update([before](ChatGroupSettingsState &s) { s.showMemberNickname = before; });
        m_context.toast(QStringLiteral("设置保存失败，请重试"));
    }
    screen.update([](ChatGroupSettingsState &s) { s.busy = false; });
}
