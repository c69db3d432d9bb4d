#pragma once

#include "models/im/im_event.h"
#include "models/im/im_message.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>

class GroupReadState;
class QLabel;

// "N人已读" under one of the user's own group messages that ask for read receipts, green once nobody is left to
// read it and grey before; nothing until the message's receipt is known. A click runs the tap action (the
// conversation opens the read-members dialog).
class GroupReadReceiptLabel final : public QWidget {
    Q_OBJECT

public:
    GroupReadReceiptLabel(ImMessage message, GroupReadState *readState, std::function<void()> onTap,
        QWidget *parent = nullptr);

    // What the label shows for one message: its text, and whether every member has read it (drawn green then,
    // grey before).
    struct Look {
        QString text;
        bool allRead = false;
        QColor color;
    };

    // Whether the message can carry the label at all.
    [[nodiscard]] static bool appliesTo(const ImMessage &message);
    // The label for the message's receipt (none while unknown), or none when it shows nothing. The conversation
    // timeline paints its rows with this, the widget draws it.
    [[nodiscard]] static std::optional<Look> lookFor(const ImMessage &message, const ImGroupReadReceipt *receipt);
    // The label's text for a receipt, or none when it shows nothing.
    [[nodiscard]] static std::optional<QString> textFor(const ImMessage &message, const GroupReadState *readState);

    [[nodiscard]] QString text() const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void refresh();

    ImMessage m_message;
    QPointer<GroupReadState> m_readState;
    std::function<void()> m_onTap;
    QLabel *m_text = nullptr;
};
