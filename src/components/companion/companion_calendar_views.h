#pragma once

#include "api/companion/companion_catalogue.h"
#include "components/companion/companion_style.h"
#include "viewmodels/companion/companion_calendar_days.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QWidget>

#include <functional>

class NuvoLabel;
class NuvoMonthCalendar;
class QToolButton;
struct NuvoTextStyle;
enum class NuvoIconShape;

// The calendar's colour of a mark: the available colour or the reservation colour of the companion style.
[[nodiscard]] QColor companionCalendarColor(CompanionCalendarMark mark);

// A wrapping plain-text label of the calendar screens: the size in px, the weight and the colour (by default the
// calendar's dark text).
[[nodiscard]] NuvoLabel *companionCalendarText(
    const QString &text, int pixelSize, int weight = 400, const QColor &color = CompanionStyle::standard().benefitDark);
// The same label in a text style of the theme: its size, weight and colour (the label keeps its own family).
[[nodiscard]] NuvoLabel *companionCalendarText(const QString &text, const NuvoTextStyle &style);
// A flat icon button of the calendar screens with its tooltip (also its accessible name) and view key.
[[nodiscard]] QToolButton *companionCalendarIconButton(NuvoIconShape shape, const QString &tip, const QString &key);

// The month grid "provider-month-grid" on the kit's month calendar, weeks from Sunday: every row full, the
// neighbouring months' days in light grey (not tappable), the selected day on a green circle, and under each
// number the marks of its entries. Each cell is the button "calendar-day-yyyy-MM-dd"; a tap reports dayChosen.
[[nodiscard]] NuvoMonthCalendar *companionCalendarGrid(
    QDate month, QDate selected, const std::function<QList<CompanionCalendarMark>(QDate)> &marks);
// 1.4 times 14 px text, plus 24.
[[nodiscard]] int companionCalendarRowHeight();

// A centred legend: a green dot "可接单" and an amber dot "已有预约".
[[nodiscard]] QWidget *companionCalendarLegend();

// One entry of the selected day, "calendar-slot-" + its id, tinted and bordered in its colour: a clock, the time
// label and the badge ("可接单" or "已有预约"), then the description with "移除" for a declared availability
// ("calendar-remove-" + id) or "查看预约" for a reservation of a booking.
class CompanionCalendarSlot final : public QWidget {
    Q_OBJECT

public:
    CompanionCalendarSlot(const CompanionCalendarEntry &entry, bool removable, QWidget *parent = nullptr);

Q_SIGNALS:
    void removeRequested();
    void bookingRequested(const QString &bookingId);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};
