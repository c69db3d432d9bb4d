#pragma once

#include <QAbstractButton>

class NuvoSpinner;

// The small follow button of author lines and creator cards: "关注" on dark green, or "已关注" on pale green.
// While busy it takes no clicks and draws a ring over its hidden label, keeping its look and its width. It only
// emits clicked(); the page decides what a follow does.
class PostFollowButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit PostFollowButton(QWidget *parent = nullptr);

    void setFollowing(bool following);
    [[nodiscard]] bool isFollowing() const { return m_following; }
    void setBusy(bool busy);
    [[nodiscard]] bool isBusy() const { return m_busy; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void rebuildSpinner();

    bool m_following = false;
    bool m_busy = false;
    // The focus ring shows only for focus that came from the keyboard, not after a click.
    bool m_keyboardFocus = false;
    NuvoSpinner *m_spinner = nullptr;
};
