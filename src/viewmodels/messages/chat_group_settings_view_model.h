#pragma once

#include "platform/session/session_identity.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/common/toast_kind.h"
#include "viewmodels/messages/chat_group_settings_holders.h"
#include "viewmodels/messages/chat_group_settings_state.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ChatGroupSettingsContext;
class GroupAccessState;
class ProviderContainer;

// The settings of one chat group: loads the group, the viewer's conversation preference and the first member pages
// together, decides which body the page shows, follows the stores that end access or ask for a refresh, and owns
// the page-wide busy flag with the guard every row's action runs through. It is composed of one holder per
// section, each with its own state: profile edits, chat switches, administration, members, and the last card
// (leaving, dissolving, history, search and reporting). Bound to the session identity it was made in: after a
// change (or while a sign-out runs) nothing more is shown. A detail older than the one on screen never replaces
// it.
class ChatGroupSettingsViewModel final : public ScreenStateHolder<ChatGroupSettingsState> {
    Q_OBJECT

public:
    static inline const QString kActionFailed = QStringLiteral("操作失败，请稍后重试");
    static inline const QString kLoadFailed = QStringLiteral("群设置加载失败");
    static inline const QString kUnconfirmed = QStringLiteral("暂时无法确认群聊状态，请稍后重试");

    // The container must outlive the holder.
    ChatGroupSettingsViewModel(ProviderContainer &container, qint64 chatGroupId, QObject *parent = nullptr);
    ~ChatGroupSettingsViewModel() override;

    [[nodiscard]] ChatGroupSettingsContext &context() const { return *m_context; }
    [[nodiscard]] qint64 chatGroupId() const;
    [[nodiscard]] const SessionIdentity &pageIdentity() const;
    // Alive, the same session identity, no sign-out running.
    [[nodiscard]] bool isCurrent() const;
    // The text of the error view.
    [[nodiscard]] QString errorMessage() const;

    // The sections.
    [[nodiscard]] ChatGroupSettingsProfileHolder &profile() const { return *m_holders.profile; }
    [[nodiscard]] ChatGroupSettingsSwitchesHolder &switches() const { return *m_holders.switches; }
    [[nodiscard]] ChatGroupSettingsAdminHolder &administration() const { return *m_holders.administration; }
    [[nodiscard]] ChatGroupSettingsMembersHolder &members() const { return *m_holders.members; }
    [[nodiscard]] ChatGroupSettingsActionsHolder &actions() const { return *m_holders.actions; }

    // The first load and governance read, not awaited.
    void start();
    QCoro::Task<void> load();

    // For the sections. Runs action under busy and shows success, or the failure; refused (false) while busy,
    // when not current or while access to the group has ended. True when the action succeeded.
    QCoro::Task<bool> guard(std::function<QCoro::Task<void>()> action, std::optional<QString> success);
    // One change of the group's state.
    void update(const std::function<void(ChatGroupSettingsState &)> &change);
    // Switches the page to its unavailable state when the group or the membership is not active; true then.
    bool applyUnavailableGroup(const ChatGroupDetail &detail);
    [[nodiscard]] bool accessEnded() const;
    // A version not older than the detail on screen.
    [[nodiscard]] bool isNotOlder(const ChatGroupDetail &answer) const;

    // The text of a failure as the guard shows it.
    [[nodiscard]] static QString failureText(std::exception_ptr error, const QString &fallback = kActionFailed);

Q_SIGNALS:
    void toastRequested(const QString &message, ToastKind kind);
    // The membership ended here (left or dissolved): the page closes with true, or the app shows the messages.
    void membershipEnded();
    // Any section's state changed.
    void sectionChanged();

protected:
    void showActionError(const QString &message) override;

private:
    void makeHolders();
    QCoro::Task<void> loadSteps(qint64 generation, GroupAccessState accessBefore);
    void recompute();
    void scheduleExternalRefresh();

    std::unique_ptr<ChatGroupSettingsContext> m_context;
    ChatGroupSettingsHolders m_holders;
    // Owned; destroyed before the context they share.
    std::vector<std::unique_ptr<StateHolderBase>> m_owned;
    qint64 m_loadGeneration = 0;
    bool m_externalRefreshScheduled = false;
    std::optional<qint64> m_tabGeneration;
    std::optional<qint64> m_membershipGeneration;
};
