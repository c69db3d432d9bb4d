#pragma once

#include "providers/async_value.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QString>

#include <optional>
#include <utility>

class ProviderContainer;
struct ChatProfileFriendActionState;

// One row of the add-friend bar's table: its label (empty: nothing shows) and what a press does.
struct ChatProfileFriendBarRow final {
    QString label;
    enum class Action { none, retry, send } action = Action::none;

    friend bool operator==(const ChatProfileFriendBarRow &, const ChatProfileFriendBarRow &) = default;
};

// What the add-friend bar of a profile shows and runs, from the viewer's relationship with one user: the row of
// the bar's table that applies, the retry and the request, and a toast for a failed load, a failed request and
// a sent one. The creator page passes the creator it shows: a user carrying another creator id cannot be added
// there. Follows the user's add-friend state from start() on.
class ChatProfileFriendBarViewModel final : public ScreenStateHolder<ChatProfileFriendBarRow> {
    Q_OBJECT

public:
    using Row = ChatProfileFriendBarRow;

    // The container must outlive the holder.
    ChatProfileFriendBarViewModel(
        ProviderContainer &container, qint64 userId, std::optional<qint64> expectedCreatorId = std::nullopt);
    ~ChatProfileFriendBarViewModel() override;

    [[nodiscard]] qint64 userId() const { return m_userId; }

    // The first row of the bar's table that applies to the add-friend state.
    [[nodiscard]] static Row rowFor(
        const AsyncValue<ChatProfileFriendActionState> &state, std::optional<qint64> expectedCreatorId);
    // The toast a change of the add-friend state shows, if any; error is set for an error toast.
    [[nodiscard]] static std::optional<std::pair<QString, bool>> toastFor(
        const std::optional<AsyncValue<ChatProfileFriendActionState>> &previous,
        const AsyncValue<ChatProfileFriendActionState> &next);

    // Starts following the state (once): the row now, a toast when it asks for one.
    void start();
    // What a press runs: the retry or the request; nothing for a row without an action.
    void activate();

Q_SIGNALS:
    void toastRequested(const QString &text, bool error);

protected:
    // The request runs as the add-friend controller's action, which reports its own failures (see toastFor()).
    void showActionError(const QString &message) override;

private:
    ProviderContainer &m_container;
    const qint64 m_userId;
    const std::optional<qint64> m_expectedCreatorId;
    bool m_started = false;
};
