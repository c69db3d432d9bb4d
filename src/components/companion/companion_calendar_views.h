#pragma once

#include "api/companion/companion_catalogue.h"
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

// The colours that carry meaning on the staff calendar.
namespace CompanionCalendarColors {
inline const QColor available { 0x1E, 0x5E, 0x44 }; // available, and the selected day
inline const QColor reservation { 0xD9, 0x77, 0x06 }; // a reservation, and the incomplete-month warning
inline const QColor neighbour { 0xBD, 0xBD, 0xBD }; // days of a neighbouring month
inline const QColor day { 0x1C, 0x1F, 0x1B }; // days of the shown month
[[nodiscard]] inline QColor of(CompanionCalendarMark mark) { return mark == CompanionCalendarMark::available ? available : reservation; }
} // namespace CompanionCalendarColors

// A wrapping plain-text label of the calendar screens: the size in px, the weight and the colour.
[[nodiscard]] NuvoLabel *companionCalendarText(
    const QString &text, int pixelSize, int weight = 400, const QColor &color = QColor(0x22, 0x2B, 0x26));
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
