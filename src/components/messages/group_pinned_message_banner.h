#pragma once

#include "models/chat/group_message_pin_state.h"

#include <QWidget>

class PinnedPositionStripe;
class QLabel;
class QToolButton;

// The card above a group's timeline that shows one pinned message: the position stripe, "置顶消息: " and the
// pin's preview on one line, its sequence, and with more than one pin the position ("2/3") and a button that
// opens the list. The whole card is one target: a click (or Enter) steps to the next pin.
class GroupPinnedMessageBanner final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kLabel = QStringLiteral("置顶消息: ");
    static inline const QString kListTooltip = QStringLiteral("查看全部置顶消息");

    explicit GroupPinnedMessageBanner(QWidget *parent = nullptr);

    // index: where the pin stands among the count pins; topInset: the gap above the card.
    void setContent(const GroupPinnedMessage &pin, int index, int count, int topInset);
    [[nodiscard]] const GroupPinnedMessage &pin() const { return m_pin; }
    // The label and preview as drawn, before eliding.
    [[nodiscard]] QString text() const;

Q_SIGNALS:
    void tapped();
    void listRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    [[nodiscard]] QRect cardRect() const;

    GroupPinnedMessage m_pin;
    PinnedPositionStripe *m_stripe = nullptr;
    QWidget *m_text = nullptr;
    QLabel *m_sequence = nullptr;
    QLabel *m_count = nullptr;
    QToolButton *m_listButton = nullptr;
};
