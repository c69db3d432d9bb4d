#pragma once

#include <QWidget>

#include <memory>

class ChatProfileFriendBarViewModel;
class QPushButton;

// The add-friend bar at the bottom of a profile: one full-width bar whose label and action follow its holder's
// row ("添加好友" sends the request; "加载中", "发送中", "已申请", "对方已申请" and "不可添加" are disabled;
// "重试添加好友" loads again; nothing shows for oneself or a friend), with the holder's toasts shown over it.
class ChatProfileFriendButton final : public QWidget {
    Q_OBJECT

public:
    // Starts the holder.
    explicit ChatProfileFriendButton(std::shared_ptr<ChatProfileFriendBarViewModel> model, QWidget *parent = nullptr);
    ~ChatProfileFriendButton() override;

    [[nodiscard]] QPushButton *bar() const { return m_bar; }
    [[nodiscard]] ChatProfileFriendBarViewModel *model() const { return m_model.get(); }

    [[nodiscard]] QSize sizeHint() const override;

private:
    void render();

    std::shared_ptr<ChatProfileFriendBarViewModel> m_model;
    QPushButton *m_bar = nullptr;
};
