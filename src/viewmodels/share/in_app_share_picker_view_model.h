#pragma once

#include "models/share/chat_share_recipient.h"
#include "models/share/share_link.h"
#include "platform/session/session_identity.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ProviderContainer;

// One tab of the picker: its recipients that match the search, each with the name to show for it.
struct ShareRecipientTabState final {
    enum class Phase { loading, error, ready };
    struct Entry final {
        ChatShareRecipient recipient;
        QString name;
        friend bool operator==(const Entry &, const Entry &) = default;
    };
    Phase phase = Phase::loading;
    QList<Entry> entries;
    QString emptyText; // shown when there are no entries

    friend bool operator==(const ShareRecipientTabState &, const ShareRecipientTabState &) = default;
};

struct InAppSharePickerState final {
    bool current = true; // the session the picker was opened in still holds
    bool confirming = false;
    bool sending = false;
    std::optional<ChatShareRecipient> unknownRecipient; // an unknown outcome was recorded for it
    QString search;
    ShareRecipientTabState chats;
    ShareRecipientTabState friends;

    // The tabs take taps only while nothing is confirmed or sent.
    [[nodiscard]] bool interactive() const { return !sending && !confirming; }
    // Leaving is refused while a send of this session runs.
    [[nodiscard]] bool backBlocked() const { return sending && current; }

    friend bool operator==(const InAppSharePickerState &, const InAppSharePickerState &) = default;
};

// The actions of "发送给好友／聊天": the chats and friends as recipients of one link, the confirmation, the send
// through the session's InAppShareSender and what its outcome shows. Belongs to the session it was opened in:
// once that session is gone it only says so. One confirmation or send at a time.
class InAppSharePickerViewModel final : public ScreenStateHolder<InAppSharePickerState> {
    Q_OBJECT

public:
    enum class ToastKind { success, error };
    Q_ENUM(ToastKind)

    // Asks the user to send the link to the named recipient; true only for "发送".
    using Confirm = std::function<QCoro::Task<bool>(QString name)>;

    // The container must outlive the holder.
    InAppSharePickerViewModel(ProviderContainer &container, ShareLink link, QObject *parent = nullptr);

    [[nodiscard]] const ShareLink &link() const { return m_link; }
    // The same session identity, signed in and no sign-out running.
    [[nodiscard]] bool isCurrent() const;

    void setSearch(const QString &text);
    // A tap on a recipient: ignored while confirming or sending, out of session or for an unusable recipient;
    // otherwise the confirmation, then the send.
    QCoro::Task<void> select(ChatShareRecipient recipient, Confirm confirm);
    // "列表读取失败，点击重试" of a tab, and "重新读取群资料".
    void retry(bool friends);
    void reloadGroups();
    // Where "查看聊天" goes after an unknown outcome; none before one or out of session.
    [[nodiscard]] std::optional<QString> unknownChatLocation() const;

Q_SIGNALS:
    void toastRequested(const QString &message, InAppSharePickerViewModel::ToastKind kind);
    // The send went out: the picker closes.
    void finished();
    // The session left while a confirmation was open: it closes with no.
    void confirmationWithdrawn();

protected:
    // Failures of a send are outcomes the sender reports itself; nothing else fails here.
    void showActionError(const QString &message) override;

private:
    QCoro::Task<void> selectBody(ScreenAction &action, ChatShareRecipient recipient, Confirm confirm);
    void refresh();
    [[nodiscard]] ShareRecipientTabState tab(bool friends) const;
    [[nodiscard]] QString nameOf(const ChatShareRecipient &recipient) const;
    void update(const std::function<void(InAppSharePickerState &)> &change);

    ProviderContainer &m_container;
    const ShareLink m_link;
    const SessionIdentity m_identity;
};
