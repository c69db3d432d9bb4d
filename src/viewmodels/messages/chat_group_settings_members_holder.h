#pragma once

#include "models/chat/chat_group_invite_code.h"
#include "viewmodels/messages/chat_group_settings_section_holder.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

struct ChatGroupDetail;

// The members section of a group's settings.
struct ChatGroupSettingsMembersState final {
    // The all-members sheet is open.
    bool allMembersOpening = false;
    // A member's profile is being pushed; cleared on the next turn of the event loop.
    bool profileOpening = false;

    friend bool operator==(const ChatGroupSettingsMembersState &, const ChatGroupSettingsMembersState &) = default;
};

// Who is in the group and who may join: the all-members sheet, a member's profile opened from the preview or the
// sheet, every active member loaded by role (for the admin selection), and the invite code the managers show as a
// QR code. The sheet, the profile page and the QR dialog are the page's: each action takes them as a function.
class ChatGroupSettingsMembersHolder final : public ChatGroupSettingsSectionHolder<ChatGroupSettingsMembersState> {
    Q_OBJECT

public:
    using ShowInviteCode = std::function<QCoro::Task<void>(ChatGroupDetail detail, ChatGroupInviteCode code)>;
    // Shows the all-members sheet and gives the user id tapped there, if any.
    using OpenSheet = std::function<QCoro::Task<std::optional<qint64>>()>;

    static inline const QString kInviteCodeGone = QStringLiteral("邀请码无法再次显示，请撤销后重新创建");

    ChatGroupSettingsMembersHolder(ChatGroupSettingsContext &context, ChatGroupSettingsViewModel &screen);
    ~ChatGroupSettingsMembersHolder() override;

    // Every active member of the group, owners, admins and then members, each role paged to its end, into the
    // screen's members; nothing when as many are loaded as the group has. A request failure is passed on.
    QCoro::Task<void> loadAllMembers();
    QCoro::Task<std::optional<qint64>> showAllMembers(OpenSheet open);
    // Marks a profile opening until the next turn of the event loop; false when refused.
    bool beginProfileOpening(qint64 userId);
    // Managers only: a new invite code each time, shown once; the screen stays busy until show completes.
    QCoro::Task<void> showInviteCode(ShowInviteCode show);
};
