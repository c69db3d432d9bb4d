/*
 * Decides which delivery mark a message bubble shows. The owner passes the shown messages to
 * track, which keeps one entry for each tracked message not yet sent and starts a timer for those
 * being sent; when a timer fires, changed is emitted and mark then reports the spinner. track
 * itself emits nothing, so marks have to be read again after calling it.
 */
#include "components/messages/message_delivery_indicator.h"

#include "models/im/im_message.h"
#include "utils/clock.h"

#include <chrono>

namespace {

constexpr std::chrono::milliseconds kDeliverySendingDelay { 500 };

bool deliveryTracks(const ImMessage &message)
{
    return message.isMine && message.kind == ImMessageKind::Text && message.visibility == ImMessageVisibility::Normal;
}

} // namespace

MessageDeliveryIndicator::MessageDeliveryIndicator(Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
}

MessageDeliveryIndicator::~MessageDeliveryIndicator() = default;

void MessageDeliveryIndicator::track(const QList<ImMessage> &messages)
{
    // The map is rebuilt on each call, so messages that were sent or have left the list fall away
    // simply by not being carried over.
    QHash<QString, std::shared_ptr<Entry>> next;
    for (const ImMessage &message : messages) {
        if (!deliveryTracks(message) || message.deliveryState == ImMessageDeliveryState::Sent)
            continue;
        std::shared_ptr<Entry> entry = m_entries.value(message.id);
        // Reusing the entry keeps its running timer: a message tracked at 0 ms and again at 300 ms
        // still gets its mark at 500 ms, not 800.
        if (entry && entry->state == message.deliveryState) {
            next.insert(message.id, entry);
            continue;
        }
        // A changed state gets a fresh entry, so a failed message that is sent again waits the
        // full delay before its spinner.
        entry = std::make_shared<Entry>();
        entry->state = message.deliveryState;
        if (message.deliveryState == ImMessageDeliveryState::Sending) {
            entry->timer = m_clock.createTimer();
            Entry *raw = entry.get();
            // The entry owns the timer, so the raw pointer is valid whenever the timer fires.
            // Capturing the shared pointer would make entry and timer keep each other alive.
            connect(entry->timer.get(), &ClockTimer::timeout, this, [this, raw] {
                raw->showSending = true;
                Q_EMIT changed();
            });
            entry->timer->start(kDeliverySendingDelay, true);
        }
        next.insert(message.id, entry);
    }
    // Entries left out drop their timers with them.
    m_entries = std::move(next);
}

MessageDeliveryIndicator::Mark MessageDeliveryIndicator::mark(const ImMessage &message) const
{
    if (!deliveryTracks(message))
        return Mark::None;
    switch (message.deliveryState) {
    case ImMessageDeliveryState::Failed:
        return Mark::Failed;
    case ImMessageDeliveryState::Unknown:
        return Mark::Unknown;
    // Failed and unknown come from the message alone, but this mark also needs an entry whose
    // delay has run out; a message not yet tracked shows nothing.
    case ImMessageDeliveryState::Sending: {
        const std::shared_ptr<Entry> entry = m_entries.value(message.id);
        return entry && entry->state == ImMessageDeliveryState::Sending && entry->showSending ? Mark::Sending : Mark::None;
    }
    case ImMessageDeliveryState::Sent:
        break;
    }
    return Mark::None;
}

bool MessageDeliveryIndicator::hasSpinners() const
{
    for (const auto &entry : m_entries) {
        if (entry->state == ImMessageDeliveryState::Sending && entry->showSending)
            return true;
    }
    return false;
}

QString MessageDeliveryIndicator::label(Mark mark)
{
    switch (mark) {
    case Mark::Sending:
        return QStringLiteral("发送中…");
    case Mark::Failed:
        return QStringLiteral("发送失败");
    case Mark::Unknown:
        return QStringLiteral("发送结果待确认");
    case Mark::None:
        break;
    }
    return {};
}
