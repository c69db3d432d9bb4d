#pragma once

#include "models/im/im_enums.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

class Clock;
class ClockTimer;
struct ImMessage;

// The marks left of my text bubbles: "发送中…" with a spinner once a send has run for 500 ms (so a quick send
// never flickers), "发送失败" in red (clicking it asks for the failure dialog) and "发送结果待确认" with a
// clock. Keeps the 500 ms delay of every sending message of the timeline; a message keeps its delay while its
// id and state stay the same.
class MessageDeliveryIndicator final : public QObject {
    Q_OBJECT

public:
    enum class Mark { None, Sending, Failed, Unknown };

    explicit MessageDeliveryIndicator(Clock &clock, QObject *parent = nullptr);
    ~MessageDeliveryIndicator() override;

    // Follows the shown messages: starts the delay of a message that turned sending, cancels the delays
    // of messages that left that state or the list.
    void track(const QList<ImMessage> &messages);
    [[nodiscard]] Mark mark(const ImMessage &message) const;
    [[nodiscard]] bool hasSpinners() const;
    // "发送中…", "发送失败", "发送结果待确认" or the empty text.
    [[nodiscard]] static QString label(Mark mark);

Q_SIGNALS:
    void changed();

private:
    struct Entry {
        ImMessageDeliveryState state = ImMessageDeliveryState::Unknown;
        bool showSending = false;
        std::unique_ptr<ClockTimer> timer;
    };

    Clock &m_clock;
    QHash<QString, std::shared_ptr<Entry>> m_entries; // my text messages by id
};
