#pragma once

#include "models/im/im_conversation_key.h"
#include "platform/session/session_identity.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/messages/c2c_chat_settings_state.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ProviderContainer;

// The chat settings of one friend: loads the conversation preference, saves the remark, the mute and the pin
// under the preference's version (no optimistic change: the controls show the server's answer), carries a saved
// pin to the chat service through the preference synchroniser and offers its retry while it waits, and runs the
// clear-history, removal and block flows one at a time. Bound to the session identity it was made in: after a
// change (or while a sign-out runs) nothing more is shown or stored, except that a save's answer still reaches
// the shared stores after the page closed.
class C2cChatSettingsViewModel final : public ScreenStateHolder<C2cChatSettingsState> {
    Q_OBJECT

public:
    static inline const QString kFallbackName = QStringLiteral("好友");
    static inline const QString kSaveFailed = QStringLiteral("设置保存失败，请稍后重试");
    static inline const QString kPinWaiting = QStringLiteral("已保存，置顶设置待同步，联网后会自动重试");
    static inline const QString kClearUnsupported = QStringLiteral("当前平台暂不支持清空聊天记录");
    static inline const QString kLoadFailed = QStringLiteral("聊天设置加载失败");
    static inline const QString kGuardUnknown = QStringLiteral("暂时无法确认聊天权限，请稍后重试");

    // The container must outlive the holder.
    C2cChatSettingsViewModel(ProviderContainer &container, C2cChatSettingsArgs args, QObject *parent = nullptr);
    ~C2cChatSettingsViewModel() override;

    [[nodiscard]] const C2cChatSettingsArgs &args() const { return m_args; }
    [[nodiscard]] ImConversationKey conversationKey() const;
    // The trimmed title, or "好友".
    [[nodiscard]] QString nickname() const;
    // The message of the error view.
    [[nodiscard]] QString errorMessage() const;
    // Mounted, the same session identity, no sign-out running.
    [[nodiscard]] bool isCurrent() const;

    // The first load, in the next turn of the event loop.
    void start();
    // Refused while one runs or when no longer current.
    QCoro::Task<void> load();
    // One changed field; ignored while busy or when no longer current.
    QCoro::Task<void> save(C2cPreferenceChange change);
    // "置顶设置待同步，点此重试": the stored pin again to the synchroniser, not awaited.
    void retryPin();
    // "提醒设置待同步，点此重试": the pending entry is the synchroniser's to clear; nothing to send.
    void retryNotification() {}
    // ask shows the remark sheet with the current remark and gives the new text, or none when cancelled.
    QCoro::Task<void> editRemark(std::function<QCoro::Task<std::optional<QString>>(QString initial)> ask);
    // confirm shows the clear-history dialog; nothing is deleted on this platform.
    QCoro::Task<void> clearHistory(std::function<QCoro::Task<bool>()> confirm);
    // A removal or block that reports its busy state through setBusy(); true from it closes the page.
    QCoro::Task<void> runRelationshipAction(std::function<QCoro::Task<bool>()> action);
    // Applied only while current.
    void setBusy(bool busy);

Q_SIGNALS:
    void toastRequested(const QString &message, bool error);
    // The friend was removed or blocked: the page closes with true.
    void closeRequested(bool result);

protected:
    void showActionError(const QString &message) override;

private:
    void recompute();
    void update(const std::function<void(C2cChatSettingsState &)> &change);
    void scheduleLoad();
    void guardsChanged();
    void submitPin(bool pinned, qint64 version);
    [[nodiscard]] std::optional<QString> storedRemark() const;

    ProviderContainer &m_container;
    const C2cChatSettingsArgs m_args;
    const SessionIdentity m_identity;
    bool m_loadInFlight = false;
    bool m_peerWasTerminated = false;
    bool m_couldOpen = false;
};
