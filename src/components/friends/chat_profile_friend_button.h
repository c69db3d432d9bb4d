#pragma once

#include "providers/async_value.h"

#include <QWidget>

#include <optional>

class ProviderContainer;
class QPushButton;
struct ChatProfileFriendActionState;

// The add-friend bar at the bottom of a profile: one full-width bar whose label and action follow the viewer's
// relationship with the user ("添加好友" sends the request; "加载中", "发送中", "已申请", "对方已申请" and
// "不可添加" are disabled; "重试添加好友" loads again; nothing shows for oneself or a friend), with a toast for a
// failed load, a failed request and a sent one. The creator page passes the creator it shows: a user carrying
// another creator id cannot be added there. The container must outlive the bar.
class ChatProfileFriendButton final : public QWidget {
    Q_OBJECT

public:
    ChatProfileFriendButton(ProviderContainer &container, qint64 userId,
        std::optional<qint64> expectedCreatorId = std::nullopt, QWidget *parent = nullptr);
    ~ChatProfileFriendButton() override;

    [[nodiscard]] QPushButton *bar() const { return m_bar; }

    struct Row {
        QString label; // empty: nothing shows
        enum class Action { none, retry, send } action = Action::none;
    };
    // The first row of the bar's table that applies to the provider's state.
    [[nodiscard]] static Row rowFor(const AsyncValue<ChatProfileFriendActionState> &state, std::optional<qint64> expectedCreatorId);
    // The toast a change of the provider's state shows, if any; error is set for an error toast.
    [[nodiscard]] static std::optional<std::pair<QString, bool>> toastFor(
        const std::optional<AsyncValue<ChatProfileFriendActionState>> &previous,
        const AsyncValue<ChatProfileFriendActionState> &next);

    [[nodiscard]] QSize sizeHint() const override;

private:
    void render(const AsyncValue<ChatProfileFriendActionState> &state);
    void activate();

    ProviderContainer &m_container;
    qint64 m_userId;
    std::optional<qint64> m_expectedCreatorId;
    QPushButton *m_bar = nullptr;
    Row m_row;
};
