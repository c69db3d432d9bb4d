#pragma once

#include <QString>
#include <QWidget>

struct CompanionBooking;
class CompanionCover;
class NuvoLabel;

// The lines every staff screen shows for a booking, in Beijing time: the product, the day, the clock range with
// the length, the party and the meeting place (empty when the booking has none).
struct CompanionProviderTripLines final {
    QString title;
    QString date; // "3月5日", "日期待确认"
    QString clock; // "10:00 – 11:30 · 90分钟", "10:00 – 待确认 · 2小时"
    QString people; // "2位成人 · 1位儿童"
    QString location;

    [[nodiscard]] static CompanionProviderTripLines of(const CompanionBooking &booking);
};

// A booking at a glance: the service's small cover beside the trip lines. Every text is shown as plain text.
class CompanionProviderTripSummary final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kCoverWidth = 68;
    static constexpr int kCoverHeight = 76;

    explicit CompanionProviderTripSummary(const CompanionBooking &booking, QWidget *parent = nullptr);

    [[nodiscard]] const CompanionProviderTripLines &lines() const { return m_lines; }
    [[nodiscard]] CompanionCover *cover() const { return m_cover; }

private:
    CompanionProviderTripLines m_lines;
    CompanionCover *m_cover = nullptr;
};
