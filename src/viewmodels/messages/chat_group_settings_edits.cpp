// The profile edits and the chat switches of the group settings.
#include "viewmodels/messages/chat_group_settings_view_model.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/chat_group_repository_providers.h"
#include "api/chat/group_companion_repository_providers.h"
#include "api/chat/group_discovery_repository.h"
#include "api/chat/group_read_receipt_repository.h"
#include "api/client/api_exception.h"
#include "api/media/image_upload_providers.h"
#include "api/media/image_upload_repository.h"
#include "api/media/uploaded_image.h"
#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_termination_barrier.h"
#include "providers/provider_container.h"
#include "services/im/im_connection_providers.h"
#include "services/im/im_notification_preference_providers.h"
#include "services/im/im_notification_preference_synchronizer.h"
#include "services/im/incoming_message_alert_policy.h"
#include "stores/groups/chat_group_conversation_remarks.h"
#include "stores/groups/chat_group_title_overrides.h"
#include "stores/groups/group_access_store.h"
#include "stores/groups/group_member_nickname_preference.h"
#include "stores/groups/group_override_providers.h"
#include "stores/messages/conversation_pins.h"
#include "utils/json_format_error.h"
#include "utils/text.h"

#include <QPointer>

namespace {

// Compared with the error's code(), while 403 and 412 are compared with its statusCode().
constexpr qint64 kChatGroupStaleCode = 40904;

// Works on a container and an identity passed in, so updatePreference can ask it after the page
// was destroyed.
bool chatGroupSettingsSameSession(ProviderContainer &container, const SessionIdentity &identity)
{
    return container.read(sessionIdentityProvider) == identity && !container.read(sessionTerminationBarrierProvider);
}

// A stale version or changed rights: the page loads again.
bool chatGroupSettingsNeedsReload(const ApiException &error)
{
    // Both values are optional; an error without them compares unequal and does not cause a
    // reload.
    return error.code() == kChatGroupStaleCode || error.statusCode() == 403 || error.statusCode() == 412;
}

// The avatar's type: the declared one when it is an accepted picture type, else by the name's ending.
std::optional<QString> chatGroupAvatarMimeType(const QString &declared, const QString &name)
{
    // " Image/PNG " becomes "image/png" and is accepted. A declared type outside the three, such
    // as "image/jpg", is not an error: the name decides, so "a.jpg" still gives "image/jpeg".
    const QString type = declared.trimmed().toLower();
    if (type == u"image/jpeg" || type == u"image/png" || type == u"image/webp")
        return type;
    const QString lower = name.toLower();
    if (lower.endsWith(u".jpg") || lower.endsWith(u".jpeg"))
        return QStringLiteral("image/jpeg");
    if (lower.endsWith(u".png"))
        return QStringLiteral("image/png");
    if (lower.endsWith(u".webp"))
        return QStringLiteral("image/webp");
    // Without a type changeAvatar shows a message and uploads nothing.
    return std::nullopt;
}

// Keeps a name that contains a dot and otherwise makes one up to match the type: "photo" with
// "image/png" becomes "chat-group-avatar.png", while " me.jpeg " is only trimmed.
QString chatGroupAvatarFileName(const QString &name, const QString &mimeType)
{
    const QString trimmed = name.trimmed();
    if (!trimmed.isEmpty() && trimmed.contains(u'.'))
        return trimmed;
    if (mimeType == u"image/png")
        return QStringLiteral("chat-group-avatar.png");
    if (mimeType == u"image/webp")
        return QStringLiteral("chat-group-avatar.webp");
    return QStringLiteral("chat-group-avatar.jpg");
}

} // namespace

QCoro::Task<void> ChatGroupSettingsViewModel::editName(AskText ask)
{
    // The role check comes before detail is dereferenced below.
    if (!state().isOwner() || !isCurrent())
        co_return;
    const QPointer<ChatGroupSettingsViewModel> self(this);
    // Copied before asking, so the answer is compared with the text the user was shown, even if
    // the page loaded again meanwhile.
    const QString current = state().detail->name;
    const std::optional<QString> text = co_await ask(current);
    // A closed dialog and an unchanged text both end here without a request; an empty text that
    // differs goes on.
    if (!self || !text || *text == current)
        co_return;
    co_await self->updateGroup(*text, std::nullopt, QStringLiteral("群资料已更新"));
}

// Works like editName, but managers may do it too, and the text goes into the notice while the
// name is left unset.
QCoro::Task<void> ChatGroupSettingsViewModel::editNotice(AskText ask)
{
    if (!state().isManager() || !isCurrent())
        co_return;
    const QPointer<ChatGroupSettingsViewModel> self(this);
    const QString current = state().detail->pinnedNotice;
    const std::optional<QString> text = co_await ask(current);
    if (!self || !text || *text == current)
        co_return;
    co_await self->updateGroup(std::nullopt, *text, QStringLiteral("群公告已发布"));
}

// Sends the fields that have a value and leaves the others as nullopt. The server's answer, not
// the text sent, becomes the new detail.
QCoro::Task<void> ChatGroupSettingsViewModel::updateGroup(
    std::optional<QString> name, std::optional<QString> notice, QString success)
{
    const QPointer<ChatGroupSettingsViewModel> self(this);
    co_await guard(
        [self, name, notice]() -> QCoro::Task<void> {
            const std::shared_ptr<ChatGroupRepository> repository = self->m_container.read(chatGroupRepositoryProvider);
            // Taken before the await, because self may be null when the answer arrives.
            ProviderContainer *container = &self->m_container;
            // The fields are filled by position: avatar asset, join policy, name, notice. A value
            // in the wrong slot would change another setting.
            auto updating = repository->updateGroup(*self->state().detail, ChatGroupUpdate { {}, {}, name, notice });
            const ChatGroupDetail answer = co_await std::move(updating);
            // The title cache belongs to the application, not the page, so it is updated even if
            // the page closed during the save.
            container->read(chatGroupTitleOverridesProvider.notifier())->cache(answer);
            if (self)
                self->update([&](ChatGroupSettingsState &s) { s.detail = answer; });
        },
        success);
}

// Picks a file, settles its type and name, uploads it and then puts the asset's id into the group.
// The running flag is set from the picker onwards, before the guard takes over.
QCoro::Task<void> ChatGroupSettingsViewModel::changeAvatar(PickImage pick)
{
    if (state().avatarChangeRunning || state().busy || !state().isOwner())
        co_return;
    const QPointer<ChatGroupSettingsViewModel> self(this);
    setFlag(&ChatGroupSettingsState::avatarChangeRunning, true);
    try {
        // The picker has its own try, so its failure gets its own message and is not reported as a
        // failed avatar change.
        std::optional<PickedImageFile> picked;
        bool pickerFailed = false;
        try {
            picked = co_await pick();
        } catch (...) {
            pickerFailed = true;
        }
        if (pickerFailed) {
            if (self)
                Q_EMIT self->toastRequested(kPickerFailed);
        } else if (self && picked) {
            // A picker that gives no name falls back to the last part of the path: "/tmp/a.png"
            // gives "a.png".
            const QString name = picked->name.isEmpty() ? picked->path.section(u'/', -1) : picked->name;
            const std::optional<QString> type = chatGroupAvatarMimeType(picked->mimeType, name);
            if (!type) {
                Q_EMIT self->toastRequested(kAvatarType);
            } else {
                const PickedImageFile file = *picked;
                const QString fileName = chatGroupAvatarFileName(name, *type);
                const QString mimeType = *type;
                co_await self->guard(
                    [self, file, fileName, mimeType]() -> QCoro::Task<void> {
                        // The container is kept separately, so the title cache below can be
                        // reached without the page.
                        ProviderContainer *container = &self->m_container;
                        const QByteArray bytes = file.readBytes();
                        const std::shared_ptr<ImageUploadRepository> uploads
                            = container->read(imageUploadRepositoryProvider);
                        auto uploading
                            = uploads->uploadImage(bytes, fileName, mimeType, QStringLiteral("chat_group_avatar"));
                        const UploadedImage image = co_await std::move(uploading);
                        const QString assetId = image.requireAssetId();
                        // The group update needs the detail held by the page, so it stops here if
                        // the page is gone.
                        if (!self)
                            co_return;
                        const std::shared_ptr<ChatGroupRepository> repository = container->read(chatGroupRepositoryProvider);
                        // The detail is read after the upload, so the request is built from the
                        // latest one in the state and not from the one at the time of picking.
                        auto updating = repository->updateGroup(*self->state().detail, ChatGroupUpdate { assetId, {}, {}, {} });
                        const ChatGroupDetail answer = co_await std::move(updating);
                        container->read(chatGroupTitleOverridesProvider.notifier())->cache(answer);
                        if (self)
                            self->update([&](ChatGroupSettingsState &s) { s.detail = answer; });
                    },
                    QStringLiteral("群头像已更新"));
            }
        }
    } catch (...) {
        if (self)
            Q_EMIT self->toastRequested(kAvatarFailed);
    }
    if (self)
        self->setFlag(&ChatGroupSettingsState::avatarChangeRunning, false);
}

// Asks with the present remark, or an empty text when there is none. The answer is sent as it is,
// without comparing: an empty text is still a value, which differs from nullopt, the mark for a
// field not being changed.
QCoro::Task<void> ChatGroupSettingsViewModel::editRemark(AskText ask)
{
    if (!isCurrent() || !state().preference)
        co_return;
    const QPointer<ChatGroupSettingsViewModel> self(this);
    const std::optional<QString> text = co_await ask(state().preference->conversationRemark.value_or(QString()));
    if (!self || !text)
        co_return;
    co_await self->updatePreference(ChatGroupPreferenceChange { *text, std::nullopt, std::nullopt });
}

// Saves one or more of remark, mute and pin, then spreads the server's answer: to the page if it
// is still there, and to the application's stores as long as the session is the same.
QCoro::Task<void> ChatGroupSettingsViewModel::updatePreference(ChatGroupPreferenceChange change)
{
    if (!isCurrent() || !state().preference)
        co_return;
    // Taken before anything is awaited: the store updates below also run after the page closed.
    ProviderContainer *container = &m_container;
    // The identity the page opened under is copied, so the check after the save does not depend on
    // the page.
    const SessionIdentity identity = m_identity;
    const QString imGroupId = state().imGroupId();
    const qint64 groupId = m_chatGroupId;
    const QPointer<ChatGroupSettingsViewModel> self(this);
    co_await guard(
        [self, container, identity, imGroupId, groupId, change]() -> QCoro::Task<void> {
            const std::shared_ptr<ChatGroupRepository> repository = container->read(chatGroupRepositoryProvider);
            ChatGroupConversationPreferenceUpdate request;
            request.chatGroupId = groupId;
            request.conversationRemark = change.conversationRemark;
            request.muteNotifications = change.muteNotifications;
            request.pinned = change.pinned;
            // The version sent is the one in the state when the body runs.
            request.version = self->state().preference->version;
            auto saving = repository->updateConversationPreference(request);
            const ChatGroupConversationPreference answer = co_await std::move(saving);
            // The stores now belong to another session or are about to be ended, so an answer for
            // the old one must not be written into them.
            if (!chatGroupSettingsSameSession(*container, identity))
                co_return;
            if (self)
                self->update([&](ChatGroupSettingsState &s) { s.preference = answer; });
            container->read(chatGroupConversationRemarksProvider.notifier())->offer(imGroupId, answer.conversationRemark);
            // The pin store and the sound setting are keyed by this id, so both are skipped when
            // it is empty.
            if (!imGroupId.isEmpty()) {
                container->read(conversationPinsProvider.notifier())
                    ->offer(ImConversationKey::group(imGroupId), answer.pinned, answer.version);
                // This tests whether the change carries a pin at all, not its value, so unpinning
                // is submitted too. A change of remark or mute does not submit the pin again.
                if (change.pinned && self)
                    self->submitPin(answer);
            }
            // The sound setting is invalidated so that it is worked out again with the new mute
            // value.
            if (change.muteNotifications && !imGroupId.isEmpty())
                container->invalidate(imMessageSoundGroupMutedProvider(imGroupId));
        },
        std::nullopt);
}

// Hands a pin already saved by the group service to the chat client, without making the caller
// wait. A failure does not undo the saved preference; it shows a message, and retryPin can submit
// again.
void ChatGroupSettingsViewModel::submitPin(const ChatGroupConversationPreference &preference)
{
    const QString imGroupId = state().imGroupId();
    if (imGroupId.isEmpty())
        return;
    const std::shared_ptr<ImNotificationPreferenceSynchronizer> synchronizer
        = m_container.read(imNotificationPreferenceSynchronizerProvider);
    const std::shared_ptr<ImChatClient> client = m_container.read(imChatClientProvider);
    const QPointer<ChatGroupSettingsViewModel> self(this);
    // May run long after this call, so it tests the pointer and the session before it shows
    // anything.
    const auto failed = [self] {
        if (self && self->isCurrent())
            Q_EMIT self->toastRequested(kPinWaiting);
    };
    // Without a synchronizer or a client the pin cannot be submitted now, which is reported like a
    // failed submission.
    if (!synchronizer || !client) {
        failed();
        return;
    }
    // The values are passed as parameters, not captured: parameters are copied into the coroutine
    // frame, while captures would die with the temporary lambda at the end of this statement. The
    // frame thus also keeps the client and the synchronizer alive.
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

void ChatGroupSettingsViewModel::retryPin()
{
    // Submits the stored pin and version again; the preference itself is not saved a second time.
    if (isCurrent() && state().preference)
        submitPin(*state().preference);
}

// Saves whether the group can be found by its number. When a failure leaves the result open, the
// group is read back and the page reports what the server holds; a clear refusal shows the
// server's message.
QCoro::Task<void> ChatGroupSettingsViewModel::setDiscovery(bool enabled, Confirm confirm)
{
    if (!isCurrent() || state().busy || state().loading || !state().isOwner() || !state().isManager())
        co_return;
    // The snapshot is the basis of the request and of the checks on the answer, even if the state
    // changes during the confirmation.
    const ChatGroupDetail before = *state().detail;
    const QPointer<ChatGroupSettingsViewModel> self(this);
    // Set before asking, so other actions that test busy are refused while the confirmation is
    // open.
    update([](ChatGroupSettingsState &s) { s.busy = true; });
    // Turning the setting off needs no confirmation, so this starts as true; a confirmation that
    // throws counts as a refusal.
    bool asked = true;
    if (enabled) {
        try {
            asked = co_await confirm();
        } catch (...) {
            asked = false;
        }
    }
    if (self && asked && self->isCurrent()) {
        const std::shared_ptr<GroupDiscoveryRepository> repository
            = m_container.read(groupDiscoveryRepositoryProvider);
        std::exception_ptr failure;
        try {
            auto saving = repository->update(before, enabled);
            const ChatGroupDetail answer = co_await std::move(saving);
            if (self && self->isCurrent()) {
                // An answer for another group or with the other value proves nothing about the
                // save. The exception is caught just below and leads to reading back.
                if (answer.id != before.id || answer.searchByCodeEnabled != enabled)
                    throw JsonFormatError("群号查找设置响应不一致");
                // An answer older than the detail on the page neither replaces it nor shows a
                // message.
                if (self->isNotOlder(answer)) {
                    self->update([&](ChatGroupSettingsState &s) { s.detail = answer; });
                    Q_EMIT self->toastRequested(enabled ? QStringLiteral("已允许通过群号找到本群")
                                                        : QStringLiteral("已关闭群号查找，已有成员和邀请不受影响"));
                }
            }
        } catch (...) {
            // Stored, because reading back needs co_await, which a handler may not contain.
            failure = std::current_exception();
        }
        if (failure && self && self->isCurrent()) {
            // True by default, so an exception that is not an ApiException, such as the mismatch
            // above, is read back.
            bool readBack = true;
            bool reload = false;
            QString message;
            try {
                std::rethrow_exception(failure);
            } catch (const ApiException &api) {
                const ApiExceptionType type = api.type();
                // With these types the server may have saved the change although no usable answer
                // came. The other types count as a refusal, so there is nothing to confirm.
                readBack = type == ApiExceptionType::connection || type == ApiExceptionType::timeout
                    || type == ApiExceptionType::server || type == ApiExceptionType::invalidResponse
                    || type == ApiExceptionType::unknown || type == ApiExceptionType::cancelled;
                message = api.message();
                reload = chatGroupSettingsNeedsReload(api);
            } catch (...) {
            }
            if (readBack) {
                co_await self->confirmDiscovery(before);
            } else {
                Q_EMIT self->toastRequested(message);
                // The load is started without being awaited, so busy is lowered below without
                // waiting for it to finish.
                if (reload)
                    fireAndForget(self->load());
            }
        }
    }
    if (self)
        self->update([](ChatGroupSettingsState &s) { s.busy = false; });
}

// Reads the group once and shows the value found, which may be the old one if the save did not
// take effect. The snapshot is taken by value because the caller's page may go away during the
// read.
QCoro::Task<void> ChatGroupSettingsViewModel::confirmDiscovery(ChatGroupDetail before)
{
    if (!isCurrent())
        co_return;
    const QPointer<ChatGroupSettingsViewModel> self(this);
    const std::shared_ptr<ChatGroupRepository> repository = m_container.read(chatGroupRepositoryProvider);
    std::optional<ChatGroupDetail> read;
    try {
        auto fetching = repository->fetchDetail(before.id);
        read = co_await std::move(fetching);
    } catch (...) {
    }
    if (!self || !self->isCurrent())
        co_return;
    // With version 7 before the save, a read of 6 is too old to prove anything, 7 means the group
    // has not changed, and 8 may include the save. A failed or rejected read ends in the message
    // that the result is unknown.
    if (read && read->id == before.id && read->version >= before.version && self->isNotOlder(*read)) {
        // A group that can no longer be used is handled there, and no message about the setting
        // follows.
        if (self->applyUnavailableGroup(*read))
            co_return;
        self->update([&](ChatGroupSettingsState &s) { s.detail = *read; });
        Q_EMIT self->toastRequested(read->searchByCodeEnabled ? QStringLiteral("已确认：群号查找已开启")
                                                             : QStringLiteral("已确认：群号查找已关闭"));
        co_return;
    }
    Q_EMIT self->toastRequested(QStringLiteral("暂时无法确认保存结果，请刷新查看"));
}

// Maps the switch to the join policy and saves it. Unlike setDiscovery it asks for no confirmation
// and does not read back after an unclear failure; it shows a message.
QCoro::Task<void> ChatGroupSettingsViewModel::setApproval(bool enabled)
{
    const QString policy = enabled ? QStringLiteral("approval") : QStringLiteral("open");
    // Choosing the policy already in force sends nothing. The role checks stand before the
    // comparison, which dereferences the detail.
    if (!isCurrent() || state().busy || state().loading || !state().isOwner() || !state().isManager()
        || state().detail->joinPolicy == policy)
        co_return;
    const ChatGroupDetail before = *state().detail;
    const QPointer<ChatGroupSettingsViewModel> self(this);
    update([](ChatGroupSettingsState &s) { s.busy = true; });
    const std::shared_ptr<ChatGroupRepository> repository = m_container.read(chatGroupRepositoryProvider);
    try {
        auto saving = repository->updateGroup(before, ChatGroupUpdate { {}, policy, {}, {} });
        const ChatGroupDetail answer = co_await std::move(saving);
        if (self && self->isCurrent()) {
            // A mismatch is not an ApiException, so it ends in the general failure message below.
            if (answer.id != before.id || answer.joinPolicy != policy)
                throw JsonFormatError("群审核设置响应与请求不一致");
            if (self->isNotOlder(answer)) {
                self->update([&](ChatGroupSettingsState &s) { s.detail = answer; });
                Q_EMIT self->toastRequested(
                    enabled ? QStringLiteral("已开启群审核") : QStringLiteral("已关闭群审核，已有申请仍需处理"));
            }
        }
    } catch (const ApiException &api) {
        if (self && self->isCurrent()) {
            Q_EMIT self->toastRequested(api.message());
            // The load is not awaited, as a handler may not contain co_await.
            if (chatGroupSettingsNeedsReload(api))
                fireAndForget(self->load());
        }
    } catch (...) {
        if (self && self->isCurrent())
            Q_EMIT self->toastRequested(QStringLiteral("群审核设置保存失败，请稍后重试"));
    }
    if (self)
        self->update([](ChatGroupSettingsState &s) { s.busy = false; });
}

// Asks before turning the setting on and also before turning it off. Each failure on a current
// page shows a message and loads the group again, so the page ends with the server's state.
QCoro::Task<void> ChatGroupSettingsViewModel::setReadReceipts(bool enabled, Confirm confirm)
{
    if (!isCurrent() || state().busy || !state().isManager() || state().governancePending())
        co_return;
    const ChatGroupDetail before = *state().detail;
    const QPointer<ChatGroupSettingsViewModel> self(this);
    update([](ChatGroupSettingsState &s) { s.busy = true; });
    // Starts as false, so a confirmation that throws sends nothing.
    bool asked = false;
    try {
        asked = co_await confirm();
    } catch (...) {
    }
    if (self && asked && self->isCurrent()) {
        const std::shared_ptr<GroupReadReceiptRepository> repository
            = m_container.read(groupReadReceiptRepositoryProvider);
        std::exception_ptr failure;
        try {
            auto saving = repository->update(before, enabled);
            const ChatGroupDetail answer = co_await std::move(saving);
            if (self && self->isCurrent()) {
                // The version must have grown: with 7 before, an answer of 7 is rejected even if
                // the value matches.
                if (answer.id != before.id || answer.readReceiptsEnabled != enabled || answer.version <= before.version)
                    throw JsonFormatError("群已读回执设置响应不一致");
                // The detail is replaced if the answer is not older, but the success message is
                // shown either way, because the save itself was confirmed above.
                if (self->isNotOlder(answer))
                    self->update([&](ChatGroupSettingsState &s) { s.detail = answer; });
                Q_EMIT self->toastRequested(
                    enabled ? QStringLiteral("已开启，仅对新消息生效") : QStringLiteral("已关闭，仅对新消息生效"));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && self && self->isCurrent()) {
            // Stays in use for a mismatched answer and for error types not named below, where the
            // result is unknown.
            QString message = QStringLiteral("暂时无法确认保存结果，请查看刷新后的群设置");
            try {
                std::rethrow_exception(failure);
            } catch (const ApiException &api) {
                // A missing code or status becomes 0, which matches none of the numbers below.
                const qint64 code = api.code().value_or(0);
                const int status = api.statusCode().value_or(0);
                // The order decides: an error with status 403 and the stale code reports changed
                // rights, not a conflicting edit. The server's own text comes last, for errors
                // that none of the earlier cases explain.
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
            Q_EMIT self->toastRequested(message);
            // Awaited, so busy stays set until the load has ended and the switch cannot be used on
            // old data.
            co_await self->load();
        }
    }
    if (self)
        self->update([](ChatGroupSettingsState &s) { s.busy = false; });
}

// Shows the new value at once and takes it back if it cannot be stored. Nothing is awaited here,
// so it works on the object directly without a QPointer.
QCoro::Task<void> ChatGroupSettingsViewModel::setShowMemberNickname(bool value)
{
    if (state().busy || !isCurrent() || accessEnded())
        co_return;
    // Kept for the way back when storing fails.
    const bool before = state().showMemberNickname;
    update([value](ChatGroupSettingsState &s) {
        s.busy = true;
        s.showMemberNickname = value;
    });
    if (!setGroupShowMemberNickname(m_container, m_chatGroupId, value)) {
        update([before](ChatGroupSettingsState &s) { s.showMemberNickname = before; });
        Q_EMIT toastRequested(QStringLiteral("设置保存失败，请重试"));
    }
    // Reached after success and failure alike, so a failed save does not leave the page busy.
    update([](ChatGroupSettingsState &s) { s.busy = false; });
}
