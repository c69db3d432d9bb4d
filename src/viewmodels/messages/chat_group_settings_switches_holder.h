#pragma once

#include "viewmodels/messages/chat_group_settings_section_holder.h"
#include "viewmodels/messages/chat_group_settings_state.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

struct ChatGroupConversationPreference;
struct ChatGroupDetail;

// The chat switches of a group's settings: the synchroniser's pending entries of this group.
struct ChatGroupSettingsSwitchesState final {
    // "pin:group:" and the chat service group id.
    bool pinPending = false;
    // "group:" and the untrimmed chat service group id.
    bool notificationPending = false;

    friend bool operator==(const ChatGroupSettingsSwitchesState &, const ChatGroupSettingsSwitchesState &) = default;
};

// The group-wide switches the owner or the admins control (discovery by group code, join approval, read
// receipts) and the viewer's conversation preference (mute, pin, remark). Each switch sets the page-wide busy
// flag, checks that the answer matches the request and is not older than the detail on screen, and on a failure
// either reads the group back or reloads the page, as the failure says. A saved preference still reaches the
// shared stores after the page closed, while the session is unchanged.
class ChatGroupSettingsSwitchesHolder final : public ChatGroupSettingsSectionHolder<ChatGroupSettingsSwitchesState> {
    Q_OBJECT

public:
    using Confirm = std::function<QCoro::Task<bool>()>;

    static inline const QString kPinWaiting = QStringLiteral("已保存，置顶设置待同步，联网后会自动重试");

    ChatGroupSettingsSwitchesHolder(ChatGroupSettingsContext &context, ChatGroupSettingsViewModel &screen);
    ~ChatGroupSettingsSwitchesHolder() override;

    // confirm asks before switching discovery on; switching off asks nothing.
    QCoro::Task<void> setDiscovery(bool enabled, Confirm confirm);
    QCoro::Task<void> setApproval(bool enabled);
    QCoro::Task<void> setReadReceipts(bool enabled, Confirm confirm);
    QCoro::Task<void> updatePreference(ChatGroupPreferenceChange change);
    void setGovernanceLookup(std::function<bool()> pending) { m_governancePending = std::move(pending); }
    void retryPin();
    // The reminder has nothing to send here: its pending entry is the synchroniser's to clear.
    void retryNotification() {}
    QCoro::Task<void> setShowMemberNickname(bool value);

    // Reads the synchroniser's pending entries again for the group on screen.
    void followPending();

private:
    QCoro::Task<void> confirmDiscovery(ChatGroupDetail before);
    void submitPin(const ChatGroupConversationPreference &preference);
    void setBusy(bool busy);

    // Whether a governance change of the group waits; asked of the screen (none without it).
    std::function<bool()> m_governancePending = [] { return false; };
};
