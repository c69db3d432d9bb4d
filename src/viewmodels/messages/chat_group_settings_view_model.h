#pragma once

#include "models/chat/chat_group_invite_code.h"
#include "platform/media/picked_image_file.h"
#include "platform/session/session_identity.h"
#include "providers/state_holder.h"
#include "viewmodels/messages/chat_group_settings_state.h"

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

class GroupAccessState;
class ProviderContainer;

// The fields of a conversation preference change; the others stay as the server has them.
struct ChatGroupPreferenceChange final {
    std::optional<QString> conversationRemark;
    std::optional<bool> muteNotifications;
    std::optional<bool> pinned;
};

// The settings of one chat group: loads the group, the viewer's conversation preference and the first member pages
// together, decides which rows each role gets, and runs every row's action one at a time under the page-wide busy
// flag. Bound to the session identity it was made in: after a change (or while a sign-out runs) nothing more is
// shown, except that a saved preference still reaches the shared stores after the page closed. Group writes carry
// the group's version, and an answer older than the detail on screen never replaces it. The questions the actions
// ask (confirmations, sheets, pickers, pages) are the page's: each action takes them as functions.
class ChatGroupSettingsViewModel final : public StateHolder<ChatGroupSettingsState> {
    Q_OBJECT

public:
    using Confirm = std::function<QCoro::Task<bool>()>;
    using AskText = std::function<QCoro::Task<std::optional<QString>>(QString initial)>;
    // Throws when the picker fails; none when the user cancelled.
    using PickImage = std::function<QCoro::Task<std::optional<PickedImageFile>>()>;
    using ChooseAdmins = std::function<QCoro::Task<std::optional<QSet<qint64>>>(
        QList<ChatGroupMember> candidates, QSet<qint64> admins)>;
    using ChooseMember = std::function<QCoro::Task<std::optional<ChatGroupMember>>()>;
    using ConfirmMember = std::function<QCoro::Task<bool>(ChatGroupMember member)>;
    using ShowInviteCode = std::function<QCoro::Task<void>(ChatGroupDetail detail, ChatGroupInviteCode code)>;
    // Opens a page and completes when it closed: true for a page that answered true.
    using OpenPage = std::function<QCoro::Task<bool>()>;

    static inline const QString kActionFailed = QStringLiteral("操作失败，请稍后重试");
    static inline const QString kLoadFailed = QStringLiteral("群设置加载失败");
    static inline const QString kUnconfirmed = QStringLiteral("暂时无法确认群聊状态，请稍后重试");
    static inline const QString kChatNotReady = QStringLiteral("聊天服务尚未就绪");
    static inline const QString kInviteCodeGone = QStringLiteral("邀请码无法再次显示，请撤销后重新创建");
    static inline const QString kNoDissolutionToken = QStringLiteral("群聊同步尚未完成，暂不能解散");
    static inline const QString kClearUnsupported = QStringLiteral("腾讯 IM Web SDK 暂不支持清空群聊天记录");
    static inline const QString kReported = QStringLiteral("举报已提交");
    static inline const QString kPinWaiting = QStringLiteral("已保存，置顶设置待同步，联网后会自动重试");
    static inline const QString kAvatarFailed = QStringLiteral("图片处理失败，请重试");
    static inline const QString kPickerFailed = QStringLiteral("无法读取所选图片，请检查相册权限");
    static inline const QString kAvatarType = QStringLiteral("群头像仅支持 JPG、PNG 或 WebP");
    static inline const QString kMembersFailed = QStringLiteral("群成员加载失败，请稍后重试");
    static constexpr int kNameLimit = 30;
    static constexpr int kNoticeLimit = 500;

    // The container must outlive the holder.
    ChatGroupSettingsViewModel(ProviderContainer &container, qint64 chatGroupId, QObject *parent = nullptr);
    ~ChatGroupSettingsViewModel() override;

    [[nodiscard]] qint64 chatGroupId() const { return m_chatGroupId; }
    [[nodiscard]] const SessionIdentity &pageIdentity() const { return m_identity; }
    // Alive, the same session identity, no sign-out running.
    [[nodiscard]] bool isCurrent() const;
    // The text of the error view.
    [[nodiscard]] QString errorMessage() const;

    // The first load and governance read, not awaited.
    void start();
    QCoro::Task<void> load();
    QCoro::Task<void> loadGovernance();

    // Profile edits.
    QCoro::Task<void> editName(AskText ask);
    QCoro::Task<void> editNotice(AskText ask);
    QCoro::Task<void> changeAvatar(PickImage pick);
    QCoro::Task<void> editRemark(AskText ask);

    // Switches.
    QCoro::Task<void> setDiscovery(bool enabled, Confirm confirm);
    QCoro::Task<void> setApproval(bool enabled);
    QCoro::Task<void> setReadReceipts(bool enabled, Confirm confirm);
    QCoro::Task<void> updatePreference(ChatGroupPreferenceChange change);
    void retryPin();
    // The reminder has nothing to send here: its pending entry is the synchroniser's to clear.
    void retryNotification() {}
    QCoro::Task<void> setShowMemberNickname(bool value);

    // Administration.
    QCoro::Task<void> loadAllMembers();
    QCoro::Task<void> editAdmins(ChooseAdmins choose);
    QCoro::Task<void> transferOwner(ChooseMember choose, ConfirmMember confirm);
    QCoro::Task<void> resumeGovernance();
    QCoro::Task<void> openManagement(OpenPage open);

    // The QR code, the member sheet and the profile of a member.
    QCoro::Task<void> showInviteCode(ShowInviteCode show);
    // open shows the sheet and gives the user id tapped there, if any.
    QCoro::Task<std::optional<qint64>> showAllMembers(std::function<QCoro::Task<std::optional<qint64>>()> open);
    // Marks a profile opening until the next turn of the event loop; false when refused.
    bool beginProfileOpening(qint64 userId);

    // The last card.
    QCoro::Task<void> leaveGroup(Confirm confirm);
    QCoro::Task<void> dissolveGroup(Confirm confirm);
    QCoro::Task<void> clearHistory(Confirm confirm);
    QCoro::Task<void> searchMessages(OpenPage open);
    QCoro::Task<void> reportGroup(OpenPage open);

    // The text of a failure as the guard shows it.
    [[nodiscard]] static QString failureText(std::exception_ptr error, const QString &fallback = kActionFailed);

Q_SIGNALS:
    void toastRequested(const QString &message);
    // The membership ended here (left or dissolved): the page closes with true, or the app shows the messages.
    void membershipEnded();

private:
    // Runs action under busy; shows success, or the failure. Refused (false) while busy, when not current or
    // while access to the group has ended.
    QCoro::Task<void> loadSteps(qint64 generation, GroupAccessState accessBefore);
    QCoro::Task<bool> guard(std::function<QCoro::Task<void>()> action, std::optional<QString> success);
    QCoro::Task<void> updateGroup(std::optional<QString> name, std::optional<QString> notice, QString success);
    QCoro::Task<void> confirmDiscovery(ChatGroupDetail before);
    QCoro::Task<void> changeGovernance(ChatGroupMember member, QString action);
    QCoro::Task<void> refreshGovernanceViews();
    void submitPin(const ChatGroupConversationPreference &preference);
    bool applyUnavailableGroup(const ChatGroupDetail &detail);
    void update(const std::function<void(ChatGroupSettingsState &)> &change);
    void recompute();
    void scheduleExternalRefresh();
    void setFlag(bool ChatGroupSettingsState::*flag, bool value);
    [[nodiscard]] bool accessEnded() const;
    // A version not older than the detail on screen.
    [[nodiscard]] bool isNotOlder(const ChatGroupDetail &answer) const;

    ProviderContainer &m_container;
    const qint64 m_chatGroupId;
    const SessionIdentity m_identity;
    qint64 m_loadGeneration = 0;
    bool m_externalRefreshScheduled = false;
    std::optional<qint64> m_tabGeneration;
    std::optional<qint64> m_membershipGeneration;
};
