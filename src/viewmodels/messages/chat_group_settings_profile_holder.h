#pragma once

#include "platform/media/picked_image_file.h"
#include "viewmodels/messages/chat_group_settings_section_holder.h"
#include "viewmodels/messages/chat_group_settings_state.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The profile edits of a group's settings.
struct ChatGroupSettingsProfileState final {
    // An avatar change (pick, upload, update) runs; a second tap does nothing.
    bool avatarChangeRunning = false;

    friend bool operator==(const ChatGroupSettingsProfileState &, const ChatGroupSettingsProfileState &) = default;
};

// Renames the group and publishes its notice (owner; owner and admins), changes its picture (owner) and keeps the
// viewer's private remark. The group writes carry the group's version and run through the screen's guard; the
// new detail goes to the title overrides, so conversation lists and headers follow at once. The sheets and the
// picker are the page's: each edit takes them as a function.
class ChatGroupSettingsProfileHolder final : public ChatGroupSettingsSectionHolder<ChatGroupSettingsProfileState> {
    Q_OBJECT

public:
    // The sheet's text, none when it was closed without one.
    using AskText = std::function<QCoro::Task<std::optional<QString>>(QString initial)>;
    // Throws when the picker fails; none when the user cancelled.
    using PickImage = std::function<QCoro::Task<std::optional<PickedImageFile>>()>;

    static inline const QString kAvatarFailed = QStringLiteral("图片处理失败，请重试");
    static inline const QString kPickerFailed = QStringLiteral("无法读取所选图片，请检查相册权限");
    static inline const QString kAvatarType = QStringLiteral("群头像仅支持 JPG、PNG 或 WebP");
    static constexpr int kNameLimit = 30;
    static constexpr int kNoticeLimit = 500;

    ChatGroupSettingsProfileHolder(ChatGroupSettingsContext &context, ChatGroupSettingsViewModel &screen);
    ~ChatGroupSettingsProfileHolder() override;

    void setPreferenceWriter(std::function<QCoro::Task<void>(ChatGroupPreferenceChange change)> write)
    {
        m_updatePreference = std::move(write);
    }

    QCoro::Task<void> editName(AskText ask);
    QCoro::Task<void> editNotice(AskText ask);
    QCoro::Task<void> changeAvatar(PickImage pick);
    // An empty remark is saved as well.
    QCoro::Task<void> editRemark(AskText ask);

    // The avatar's type: the declared one when it is an accepted picture type, else by the name's ending.
    [[nodiscard]] static std::optional<QString> avatarMimeType(const QString &declared, const QString &name);
    // The picked name when it has an ending, else "chat-group-avatar." and the type's ending.
    [[nodiscard]] static QString avatarFileName(const QString &name, const QString &mimeType);

private:
    QCoro::Task<void> updateGroup(std::optional<QString> name, std::optional<QString> notice, QString success);
    QCoro::Task<void> uploadAvatar(PickedImageFile file, QString fileName, QString mimeType);

    // Writes a preference change; asked of the screen, which hands it to the chat switches.
    std::function<QCoro::Task<void>(ChatGroupPreferenceChange change)> m_updatePreference
        = [](ChatGroupPreferenceChange) -> QCoro::Task<void> { co_return; };
};
