#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QListView>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <optional>

class ChatsListModel;
class ChatsTabState;
class ConversationDeleteSwipe;

// The chats list's view: rows are painted by ChatsListDelegate; clicks open a conversation, a C2C avatar opens
// the peer's profile, the notice rows open the notification center, and the error row's button retries. The
// delete action of a row is uncovered by dragging the row to the left with the mouse (the desktop form of the
// swipe), by a right click or the context-menu key on it, and closed by a click on the row or Escape.
class ChatsListView final : public QListView {
    Q_OBJECT

public:
    ChatsListView(ChatsTabState &state, ChatsListModel &model, QWidget *parent = nullptr);
    ~ChatsListView() override;

    // The swipe state of a row, if it was ever dragged or opened and is not at rest and closed.
    [[nodiscard]] const ConversationDeleteSwipe *swipe(const QString &keyValue) const;
    // A row is being dragged: the horizontal move belongs to it, not to the tabs.
    [[nodiscard]] bool isSwipeDragging() const { return m_dragKey.has_value(); }

    // Entry points shared by the mouse handling and tests.
    void activateRow(int row, const QPoint &pointInRow);
    void openRowAction(int row);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    ConversationDeleteSwipe *swipeFor(const QString &keyValue);
    void syncSwipes();
    void updateRow(const QString &keyValue);
    [[nodiscard]] std::optional<qreal> dragVelocity() const;

    ChatsTabState &m_state;
    ChatsListModel &m_model;
    QHash<QString, ConversationDeleteSwipe *> m_swipes;
    std::optional<QPoint> m_pressAt;
    int m_pressRow = -1;
    std::optional<QString> m_dragKey;
    QPoint m_lastPointer;
    QElapsedTimer m_dragClock;
    struct Sample {
        qint64 at = 0;
        int x = 0;
    };
    QList<Sample> m_samples;
};
