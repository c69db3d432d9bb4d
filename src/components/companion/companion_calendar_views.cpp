/*
 * Supplies the pieces of a staff calendar: the month grid with its dots, the legend that explains
 * them, and the card of one calendar entry. They share one pair of colours from CompanionStyle,
 * for free time and for reservations, so dot, legend and card agree. The widgets change no data:
 * the grid asks a callback for the marks of a date, and a card reports a wish to remove the entry
 * or open its booking by signal, leaving the work to its user.
 */
#include "components/companion/companion_calendar_views.h"

#include "components/common/nuvo_calendar_style.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_month_calendar.h"
#include "components/common/nuvo_label.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_style.h"
#include "constants/theme/nuvo_theme.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QFontInfo>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

QWidget *calendarDot(const QColor &color)
{
    auto *dot = new QWidget;
    dot->setFixedSize(8, 8);
    // The radius is half of the 8 px side, which makes the square a circle. name() gives the
    // colour without its alpha, so the dot is opaque.
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(color.name()));
    return dot;
}

// A small clock face in the entry's colour.
class CalendarClockMark final : public QWidget {
public:
    explicit CalendarClockMark(QColor color)
        : m_color(std::move(color))
    {
        setFixedSize(18, 18);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(m_color, 1.6, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        // The 2 px margin leaves room for the 1.6 px pen, half of which lies outside the ellipse.
        // The centre is (9, 9), so the hands end at (9, 4.5) and (12.5, 9): three o'clock.
        const QRectF face(2, 2, 14, 14);
        painter.drawEllipse(face);
        const QPointF centre = face.center();
        painter.drawLine(centre, centre + QPointF(0, -4.5));
        painter.drawLine(centre, centre + QPointF(3.5, 0));
    }

private:
    QColor m_color;
};

} // namespace

// Any mark other than available counts as a reservation, so a new kind of mark would take that
// colour until it gets a case here.
QColor companionCalendarColor(CompanionCalendarMark mark)
{
    const CompanionStyle &style = CompanionStyle::standard();
    return mark == CompanionCalendarMark::available ? style.calendarAvailable : style.calendarReservation;
}

// Size and weight are changed on a copy of the label's own font, so its family is kept, and the
// colour goes through the palette. The label wraps, so its height depends on the width it is
// given.
NuvoLabel *companionCalendarText(const QString &text, int pixelSize, int weight, const QColor &color)
{
    auto *label = new NuvoLabel(text);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

NuvoLabel *companionCalendarText(const QString &text, const NuvoTextStyle &style)
{
    return companionCalendarText(text, style.pixelSize(), style.weight(), style.color);
}

QToolButton *companionCalendarIconButton(NuvoIconShape shape, const QString &tip, const QString &key)
{
    auto *button = new QToolButton;
    button->setObjectName(key);
    button->setIcon(NuvoIcons::icon(shape, CompanionStyle::standard().calendarDay, 22));
    button->setIconSize(QSize(22, 22));
    // The tooltip gets the text through nuvoPlainToolTip, while the accessible name takes it
    // unchanged, since the button shows an icon and no words.
    button->setToolTip(nuvoPlainToolTip(tip));
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// QFontInfo reports the size really used, which can differ from the one asked for. The text line
// is 1.4 times that, rounded up, plus 24 px: a size of 14 gives 19.6, so 20 + 24 = 44.
int companionCalendarRowHeight()
{
    QFont font;
    font.setPixelSize(CompanionStyle::standard().calendarRowTextSize);
    return int(std::ceil(1.4 * QFontInfo(font).pixelSize())) + 24;
}

// Each mark returned for a date becomes one dot, in the given order and with repeats kept. An
// invalid selected date equals no real day, so nothing is highlighted.
NuvoMonthCalendar *companionCalendarGrid(
    QDate month, QDate selected, const std::function<QList<CompanionCalendarMark>(QDate)> &marks)
{
    NuvoMonthCalendarOptions options;
    options.weekStart = kCompanionCalendarWeekStart;
    options.neighbourDays = true;
    options.dotRow = true;
    options.circle = NuvoCalendarStyle::standard().compactCircle;
    options.rowHeight = companionCalendarRowHeight();
    options.dayKeyPrefix = QStringLiteral("calendar-day-");
    auto *grid = new NuvoMonthCalendar(options);
    grid->setObjectName(QStringLiteral("provider-month-grid"));
    // Both values are captured by copy, so the function stays usable if the grid calls it after
    // this one has returned.
    grid->showMonth(month, [selected, marks](QDate date) {
        NuvoCalendarDay day;
        day.selected = date == selected;
        for (const CompanionCalendarMark mark : marks(date))
            day.dots.append(companionCalendarColor(mark));
        return day;
    });
    return grid;
}

QWidget *companionCalendarLegend()
{
    auto *legend = new QWidget;
    legend->setObjectName(QStringLiteral("calendar-legend"));
    auto *row = new QHBoxLayout(legend);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(6);
    // Equal stretches at both ends keep the dots and their labels centred.
    row->addStretch(1);
    row->addWidget(calendarDot(CompanionStyle::standard().calendarAvailable));
    row->addWidget(companionCalendarText(QStringLiteral("可接单"), CompanionStyle::standard().calendarLegend));
    row->addSpacing(16);
    row->addWidget(calendarDot(CompanionStyle::standard().calendarReservation));
    row->addWidget(companionCalendarText(QStringLiteral("已有预约"), CompanionStyle::standard().calendarLegend));
    row->addStretch(1);
    return legend;
}

// Availability decides the colour, badge, description and trailing button together. The colour is
// fixed at construction, and the entry itself is not kept, so a changed entry needs a new card.
CompanionCalendarSlot::CompanionCalendarSlot(const CompanionCalendarEntry &entry, bool removable, QWidget *parent)
    : QWidget(parent)
    , m_color(companionCalendarAvailable(entry) ? CompanionStyle::standard().calendarAvailable
                                                : CompanionStyle::standard().calendarReservation)
{
    setObjectName(QStringLiteral("calendar-slot-") + entry.id);
    const bool available = companionCalendarAvailable(entry);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(new CalendarClockMark(m_color), 0, Qt::AlignTop);
    NuvoLabel *time = companionCalendarText(companionCalendarTimeLabel(entry), CompanionStyle::standard().calendarSlotTime);
    time->setObjectName(QStringLiteral("calendar-slot-time"));
    top->addWidget(time, 1);
    top->addWidget(new CompanionBadge(available ? QStringLiteral("可接单") : QStringLiteral("已有预约"), m_color), 0,
        Qt::AlignTop);
    column->addLayout(top);

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    // A reservation shows its product title; without one, the text says that the system holds the
    // time and that it cannot be removed.
    const QString description = available ? QStringLiteral("可接新预约")
        : (entry.productTitle.isEmpty() ? QStringLiteral("系统预约占用，不能从排期中移除") : entry.productTitle);
    NuvoLabel *text = companionCalendarText(description, CompanionStyle::standard().calendarSlotText);
    text->setObjectName(QStringLiteral("calendar-slot-description"));
    bottom->addWidget(text, 1);
    if (available) {
        auto *remove = new QPushButton(QStringLiteral("移除"));
        remove->setObjectName(QStringLiteral("calendar-remove-") + entry.id);
        NuvoTheme::setButtonKind(remove, NuvoButtonKind::Text);
        // When removal is not allowed the button stays visible but disabled, so the layout is the
        // same in both cases.
        remove->setEnabled(removable);
        remove->setCursor(Qt::PointingHandCursor);
        connect(remove, &QPushButton::clicked, this, &CompanionCalendarSlot::removeRequested);
        // A reservation without a booking id, missing or empty, gets no button at all, as there
        // would be nothing to open.
        bottom->addWidget(remove, 0, Qt::AlignVCenter);
    } else if (entry.bookingId && !entry.bookingId->isEmpty()) {
        auto *open = new QToolButton;
        open->setObjectName(QStringLiteral("calendar-booking-") + entry.id);
        open->setIcon(NuvoIcons::icon(NuvoIconShape::ChevronRight, m_color, 20));
        open->setIconSize(QSize(20, 20));
        open->setToolTip(QStringLiteral("查看预约"));
        open->setAccessibleName(QStringLiteral("查看预约"));
        open->setAutoRaise(true);
        open->setCursor(Qt::PointingHandCursor);
        // Copied because entry is only a reference for the time of construction, while the signal
        // is sent on a later click.
        const QString bookingId = *entry.bookingId;
        connect(open, &QToolButton::clicked, this, [this, bookingId] { Q_EMIT bookingRequested(bookingId); });
        bottom->addWidget(open, 0, Qt::AlignVCenter);
    }
    column->addLayout(bottom);
}

void CompanionCalendarSlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = m_color;
    tint.setAlphaF(0.07);
    QColor border = m_color;
    border.setAlphaF(0.45);
    painter.setPen(QPen(border, 1));
    painter.setBrush(tint);
    // The half-pixel inset puts the 1 px border on pixel centres, which keeps its straight edges
    // sharp and inside the widget. Fill and border are the same colour at 7% and 45% opacity.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
