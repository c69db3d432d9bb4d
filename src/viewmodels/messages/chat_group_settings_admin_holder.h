#pragma once

#include "models/chat/chat_group_member.h"
#include "viewmodels/messages/chat_group_settings_section_holder.h"

#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The administration of a group's settings.
struct ChatGroupSettingsAdminState final {
    // The "status" of the group's management change as the governance service last answered it ("idle" when
    // nothing is pending); none before the first answer.
    std::optional<QString> governanceStatus;
    // One flag per action; a tap while its flag is set does nothing.
    bool adminEditRunning = false;
    bool ownerTransferRunning = false;
    bool managementOpening = false;

    friend bool operator==(const ChatGroupSettingsAdminState &, const ChatGroupSettingsAdminState &) = default;
};

// The owner chooses the admins and hands the group over, a manager opens the management page, and anyone sees and
// resumes a management change still running on the server. Each change is submitted to the governance service
// and waited for before the next; afterwards the stores that show roles and the page are refreshed. Waiting stops
// as soon as the page is no longer current.
class ChatGroupSettingsAdminHolder final : public ChatGroupSettingsSectionHolder<ChatGroupSettingsAdminState> {
    Q_OBJECT

public:
    // Shows the admin selection over the candidates with the present admins chosen; none when it was closed.
    using ChooseAdmins = std::function<QCoro::Task<std::optional<QSet<qint64>>>(
        QList<ChatGroupMember> candidates, QSet<qint64> admins)>;
    using ChooseMember = std::function<QCoro::Task<std::optional<ChatGroupMember>>()>;
    using ConfirmMember = std::function<QCoro::Task<bool>(ChatGroupMember member)>;
    // Opens a page and completes when it closed.
    using OpenPage = std::function<QCoro::Task<bool>()>;

    static inline const QString kMembersFailed = QStringLiteral("群成员加载失败，请稍后重试");

    ChatGroupSettingsAdminHolder(ChatGroupSettingsContext &context, ChatGroupSettingsViewModel &screen);
    ~ChatGroupSettingsAdminHolder() override;

    void setMembersLoader(std::function<QCoro::Task<void>()> load) { m_loadAllMembers = std::move(load); }

    // A change is pending or needs attention (false while no group is shown).
    [[nodiscard]] bool governancePending() const;
    [[nodiscard]] bool needsAttention() const;

    // Reads the pending change; a failed read keeps the one shown before.
    QCoro::Task<void> loadGovernance();
    QCoro::Task<void> editAdmins(ChooseAdmins choose);
    QCoro::Task<void> transferOwner(ChooseMember choose, ConfirmMember confirm);
    QCoro::Task<void> resumeGovernance();
    QCoro::Task<void> openManagement(OpenPage open);

private:
    // The status of the change the page just waited for or resumed, shown until a read of the pending change
    // answers otherwise.
    void recordGovernanceStatus(const QString &status);
    QCoro::Task<void> changeGovernance(ChatGroupMember member, QString action);
    QCoro::Task<void> refreshGovernanceViews();

    // Loads every member of the group; asked of the screen, which hands it to the members section.
    std::function<QCoro::Task<void>()> m_loadAllMembers = []() -> QCoro::Task<void> { co_return; };
};
