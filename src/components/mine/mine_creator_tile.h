#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class MinePill;
class NuvoSpinner;
class QLabel;
class QPushButton;
struct CreatorSummary;

// A followed creator's row: the round avatar, the name with the first main interest ("待补齐" without one), the
// follower and work counts, and "已关注", which unfollows at once: while that runs the button is disabled with a
// spinner; a failure frees it and passes on. A tap elsewhere on the row signals tapped().
class MineCreatorTile final : public QWidget {
    Q_OBJECT

public:
    using Unfollow = std::function<QCoro::Task<void>()>;

    MineCreatorTile(const CreatorSummary &creator, Unfollow unfollow, QWidget *parent = nullptr);

    // "1.2万 粉丝  ·  8 作品"
    [[nodiscard]] static QString countsLine(const CreatorSummary &creator);
    // The first main interest's name, "待补齐" when there is none.
    [[nodiscard]] static QString interestLabel(const CreatorSummary &creator);

    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] QPushButton *unfollowButton() const { return m_button; }
    // The button's tap: runs the unfollow once at a time.
    QCoro::Task<void> unfollow();

Q_SIGNALS:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setBusy(bool busy);

    Unfollow m_unfollow;
    QPushButton *m_button = nullptr;
    NuvoSpinner *m_spinner = nullptr;
    bool m_busy = false;
};
