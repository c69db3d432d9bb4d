/*
 * Edits a group's name, notice and avatar and the user's own remark for the conversation. The page
 * supplies the prompts and the picker as functions, and their answers are checked before a request
 * is made. Name and notice share updateGroup, while the avatar is uploaded first and its asset id
 * is then set on the group. Both paths run in the screen's guard, cache the server's answer as a
 * title override and put it into the screen's detail. The remark goes through the preference
 * update function instead.
 */
#include "viewmodels/messages/chat_group_settings_profile_holder.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/chat_group_repository_providers.h"
#include "api/media/image_upload_providers.h"
#include "api/media/image_upload_repository.h"
#include "api/media/uploaded_image.h"
#include "providers/provider_container.h"
#include "stores/groups/chat_group_title_overrides.h"
#include "stores/groups/group_override_providers.h"
#include "viewmodels/messages/chat_group_settings_view_model.h"

#include <QPointer>

ChatGroupSettingsProfileHolder::ChatGroupSettingsProfileHolder(ChatGroupSettingsContext &context, ChatGroupSettingsViewModel &screen)
    : ChatGroupSettingsSectionHolder(ChatGroupSettingsProfileState {}, context, screen)
{
}

ChatGroupSettingsProfileHolder::~ChatGroupSettingsProfileHolder() = default;

// A supported declared type wins, and otherwise the extension decides. " IMAGE/PNG " gives
// image/png, an empty type with "a.JPEG" gives image/jpeg, and image/gif with "x.png" gives
// image/png. When neither matches, the result is empty and changeAvatar refuses the file.
std::optional<QString> ChatGroupSettingsProfileHolder::avatarMimeType(const QString &declared, const QString &name)
{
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
    return std::nullopt;
}

// A name containing a dot is kept, trimmed, even if its extension does not match the type. "photo"
// with image/png becomes "chat-group-avatar.png", and types other than PNG and WebP fall through
// to the jpg name.
QString ChatGroupSettingsProfileHolder::avatarFileName(const QString &name, const QString &mimeType)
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

QCoro::Task<void> ChatGroupSettingsProfileHolder::editName(AskText ask)
{
    if (!screen().state().isOwner() || !m_context.isCurrent())
        co_return;
    const QPointer<ChatGroupSettingsProfileHolder> self(this);
    const QString current = screen().state().detail->name;
    const std::optional<QString> text = co_await ask(current);
    // The comparison is exact, so a change in spacing alone is still sent. A cancelled prompt or
    // the same text makes no request.
    if (!self || !text || *text == current)
        co_return;
    co_await self->updateGroup(*text, std::nullopt, QStringLiteral("群资料已更新"));
}

QCoro::Task<void> ChatGroupSettingsProfileHolder::editNotice(AskText ask)
{
    // Admins may edit the notice as well, whereas editName asks for the owner.
    if (!screen().state().isManager() || !m_context.isCurrent())
        co_return;
    const QPointer<ChatGroupSettingsProfileHolder> self(this);
    const QString current = screen().state().detail->pinnedNotice;
    const std::optional<QString> text = co_await ask(current);
    if (!self || !text || *text == current)
        co_return;
    co_await self->updateGroup(std::nullopt, *text, QStringLiteral("群公告已发布"));
}

// An empty optional leaves that field out of the change: editName passes no notice, and editNotice
// no name.
QCoro::Task<void> ChatGroupSettingsProfileHolder::updateGroup(
    std::optional<QString> name, std::optional<QString> notice, QString success)
{
    const QPointer<ChatGroupSettingsViewModel> screen(&this->screen());
    ProviderContainer *container = &m_context.container();
    auto body = [screen, container, name, notice]() -> QCoro::Task<void> {
        const std::shared_ptr<ChatGroupRepository> repository = container->read(chatGroupRepositoryProvider);
        auto updating = repository->updateGroup(*screen->state().detail, ChatGroupUpdate { {}, {}, name, notice });
        const ChatGroupDetail answer = co_await std::move(updating);
        // Cached before the screen is checked, so the new title is kept even if the settings were
        // closed during the request.
        container->read(chatGroupTitleOverridesProvider.notifier())->cache(answer);
        if (screen)
            screen->update([&](ChatGroupSettingsState &s) { s.detail = answer; });
    };
    co_await screen->guard(std::move(body), success);
}

// Runs from picking through type check to upload under avatarChangeRunning, which is set before
// the picker opens so that a second tap cannot start another.
QCoro::Task<void> ChatGroupSettingsProfileHolder::changeAvatar(PickImage pick)
{
    if (state().avatarChangeRunning || screen().state().busy || !screen().state().isOwner())
        co_return;
    const QPointer<ChatGroupSettingsProfileHolder> self(this);
    setFlag(&ChatGroupSettingsProfileState::avatarChangeRunning, true);
    try {
        std::optional<PickedImageFile> picked;
        // The inner try separates a picker that failed, which gets its own toast, from one that
        // was cancelled, which ends silently with picked empty.
        bool pickerFailed = false;
        try {
            picked = co_await pick();
        } catch (...) {
            pickerFailed = true;
        }
        if (pickerFailed) {
            if (self)
                self->m_context.toast(kPickerFailed);
        } else if (self && picked) {
            // Without a name the last part of the path is used: "/tmp/a/cat.png" gives "cat.png",
            // whose extension can then supply the type.
            const QString name = picked->name.isEmpty() ? picked->path.section(u'/', -1) : picked->name;
            const std::optional<QString> type = avatarMimeType(picked->mimeType, name);
            if (!type)
                self->m_context.toast(kAvatarType);
            else
                co_await self->uploadAvatar(*picked, avatarFileName(name, *type), *type);
        }
    } catch (...) {
        if (self)
            self->m_context.toast(kAvatarFailed);
    }
    if (self)
        self->setFlag(&ChatGroupSettingsProfileState::avatarChangeRunning, false);
}

// Two requests in order: the image upload, whose answer holds the asset id, then the group update
// that refers to it.
QCoro::Task<void> ChatGroupSettingsProfileHolder::uploadAvatar(PickedImageFile file, QString fileName, QString mimeType)
{
    const QPointer<ChatGroupSettingsViewModel> screen(&this->screen());
    ProviderContainer *container = &m_context.container();
    auto body = [screen, container, file, fileName, mimeType]() -> QCoro::Task<void> {
        // Read inside the guarded body, so an exception from reading is handled like one from the
        // requests.
        const QByteArray bytes = file.readBytes();
        const std::shared_ptr<ImageUploadRepository> uploads = container->read(imageUploadRepositoryProvider);
        auto uploading = uploads->uploadImage(bytes, fileName, mimeType, QStringLiteral("chat_group_avatar"));
        const UploadedImage image = co_await std::move(uploading);
        const QString assetId = image.requireAssetId();
        // If the screen went away during the upload, the group is not updated and keeps its old
        // avatar.
        if (!screen)
            co_return;
        const std::shared_ptr<ChatGroupRepository> repository = container->read(chatGroupRepositoryProvider);
        auto updating = repository->updateGroup(*screen->state().detail, ChatGroupUpdate { assetId, {}, {}, {} });
        const ChatGroupDetail answer = co_await std::move(updating);
        container->read(chatGroupTitleOverridesProvider.notifier())->cache(answer);
        if (screen)
            screen->update([&](ChatGroupSettingsState &s) { s.detail = answer; });
    };
    co_await screen->guard(std::move(body), QStringLiteral("群头像已更新"));
}

QCoro::Task<void> ChatGroupSettingsProfileHolder::editRemark(AskText ask)
{
    // The preference must be loaded, since its remark is the prompt's initial text; a missing
    // remark is shown as an empty one.
    if (!m_context.isCurrent() || !screen().state().preference)
        co_return;
    const QPointer<ChatGroupSettingsProfileHolder> self(this);
    const std::optional<QString> text = co_await ask(screen().state().preference->conversationRemark.value_or(QString()));
    if (!self || !text)
        co_return;
    // Just the remark is set, and the two empty optionals leave the other preferences out. Unlike
    // the name, an unchanged text is still sent, and an empty text is passed on as a value.
    ChatGroupPreferenceChange change { *text, std::nullopt, std::nullopt };
    // Copied into the coroutine, so the callable does not depend on the holder staying alive while
    // the update is awaited.
    const auto updatePreference = self->m_updatePreference;
    auto updating = updatePreference(std::move(change));
    co_await std::move(updating);
}
