/*
 * Shows one month as a grid of day buttons under a row of weekday names and reports the day that
 * is clicked. The owner calls showMonth with a function describing each day; every call discards
 * the old cells and builds new ones. A cell paints from its own copy of that description, so a new
 * selection appears only after another showMonth. Arrow keys pass from the cell to moveFocus,
 * which looks up the target cell by its object name.
 */
#include "components/common/nuvo_month_calendar.h"

#include "components/common/nuvo_calendar_style.h"
#include "components/common/nuvo_label.h"
#include "utils/month_grid.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// One day of the month grid: the number on its circle, the range's band behind it and the dots under it.
class MonthCalendarDayCell final : public QAbstractButton {
public:
    MonthCalendarDayCell(NuvoMonthCalendar *calendar, QDate date, bool inMonth, NuvoCalendarDay day)
        : QAbstractButton(calendar)
        , m_calendar(calendar)
        , m_date(date)
        , m_inMonth(inMonth)
        , m_day(std::move(day))
    {
        const NuvoMonthCalendarOptions &options = calendar->options();
        // dayButton builds the same string to find a cell, so prefix and date format must change
        // in both places together.
        setObjectName(options.dayKeyPrefix + date.toString(QStringLiteral("yyyy-MM-dd")));
        setText(QString::number(date.day()));
        setAccessibleName(QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day()));
        setCheckable(true);
        // The checked state only mirrors the content; painting reads m_day.
        setChecked(m_day.selected || m_day.inRange);
        // Checking is the owner's: a click only reports the day.
        setAutoExclusive(false);
        // A neighbouring month's day is disabled whatever its content says.
        setEnabled(inMonth && m_day.enabled);
        // Reached with Tab and the arrows; a click does not leave a focus ring behind.
        setFocusPolicy(Qt::TabFocus);
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setFixedHeight(options.rowHeight);
        setMinimumWidth(options.circle + 2);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (m_day.inRange && m_day.bandFadesIn)
            fadeInBand();
    }

    [[nodiscard]] QSize sizeHint() const override { return { m_calendar->options().circle + 4, m_calendar->options().rowHeight }; }

protected:
    // Left empty so that a click emits clicked without toggling the checked state, which the base
    // class would do.
    void nextCheckState() override { }

    void keyPressEvent(QKeyEvent *event) override
    {
        // Left and Right step a day, Up and Down a week; 0 stands for any other key.
        const int step = event->key() == Qt::Key_Left ? -1
            : event->key() == Qt::Key_Right       ? 1
            : event->key() == Qt::Key_Up          ? -7
            : event->key() == Qt::Key_Down        ? 7
                                                  : 0;
        if (step != 0) {
            // In a right-to-left layout the next day lies to the left, so Left becomes +1 there,
            // while week steps keep their sign. The key is accepted even when no day can take the
            // focus, which keeps the base class from moving it elsewhere.
            if (m_calendar)
                m_calendar->moveFocus(m_date, layoutDirection() == Qt::RightToLeft && std::abs(step) == 1 ? -step : step);
            event->accept();
            return;
        }
        // Enter chooses the day on the key press and is accepted, so it does not travel on to a
        // parent such as a dialog.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            if (isEnabled())
                click();
            event->accept();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

    // Paints from back to front: band, filled circle, focus ring, number, dots.
    void paintEvent(QPaintEvent *) override
    {
        const NuvoCalendarStyle &style = NuvoCalendarStyle::standard();
        const NuvoMonthCalendarOptions &options = m_calendar->options();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int circle = options.circle;
        // Room for a dot is reserved even on days without dots, so the numbers of a week stay on
        // one line. With a height of 48, a circle of 40 and no dot row, the circle starts at 4.
        const int below = options.dotRow ? style.dotSize + style.dotGap : 0;
        const qreal top = (height() - circle - below) / 2.0;
        const QRectF disc((width() - circle) / 2.0, top, circle, circle);
        if (m_day.inRange) {
            QColor band = style.band;
            // Scales the band colour's own alpha, so a translucent band ends its fade at the
            // theme's value.
            band.setAlphaF(band.alphaF() * m_bandOpacity);
            // The band is drawn in halves: the range's start leaves out the left one and its end
            // the right one, so a range of one day has no band. The grid has no horizontal
            // spacing, so the halves of neighbouring cells meet.
            const qreal middle = width() / 2.0;
            if (!m_day.rangeStart)
                painter.fillRect(QRectF(0, disc.top(), middle, disc.height()), band);
            if (!m_day.rangeEnd)
                painter.fillRect(QRectF(middle, disc.top(), width() - middle, disc.height()), band);
        }
        if (m_day.selected && m_inMonth) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(style.selected);
            painter.drawEllipse(disc);
        }
        // The ring lies 1.5 outside the circle, so it can be told apart from a selected day's fill
        // of the same colour.
        if (hasFocus() && isEnabled()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(style.selected, 1.5));
            painter.drawEllipse(disc.adjusted(-1.5, -1.5, 1.5, 1.5));
        }
        QFont font = style.dayFont;
        font.setWeight(m_day.selected ? QFont::DemiBold : QFont::Normal);
        painter.setFont(font);
        // Being outside the month wins over being selected, matching the circle, which is not
        // drawn there either.
        QColor ink = !m_inMonth ? style.outsideDay : (m_day.selected ? style.onSelected : style.day);
        if (m_inMonth && !isEnabled())
            ink.setAlphaF(ink.alphaF() * style.disabledOpacity);
        painter.setPen(ink);
        painter.drawText(disc, Qt::AlignCenter, text());
        if (m_day.dots.isEmpty())
            return;
        // The dots are centred as a group: three dots take three sizes and two gaps.
        const qreal total = m_day.dots.size() * style.dotSize + (m_day.dots.size() - 1) * style.dotGap;
        qreal x = (width() - total) / 2.0;
        const qreal y = disc.bottom() + style.dotGap;
        painter.setPen(Qt::NoPen);
        for (const QColor &dot : std::as_const(m_day.dots)) {
            painter.setBrush(dot);
            painter.drawEllipse(QRectF(x, y, style.dotSize, style.dotSize));
            x += style.dotSize + style.dotGap;
        }
    }

private:
    void fadeInBand()
    {
        auto *fade = new QVariantAnimation(this);
        fade->setDuration(int(NuvoCalendarStyle::standard().bandFade.count()));
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_bandOpacity = value.toReal();
            update();
        });
        // Starts hidden, or the band could show in full before the first animation step.
        m_bandOpacity = 0;
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }

    // A cell removed by showMonth is no longer the calendar's child and may outlive it until its
    // deferred deletion, hence the guarded pointer.
    QPointer<NuvoMonthCalendar> m_calendar;
    QDate m_date;
    bool m_inMonth;
    NuvoCalendarDay m_day;
    // Stays 1 for days whose band does not fade.
    qreal m_bandOpacity = 1;
};

} // namespace

// Builds the weekday row once and leaves the day grid empty until showMonth is called.
NuvoMonthCalendar::NuvoMonthCalendar(const NuvoMonthCalendarOptions &options, QWidget *parent)
    : QWidget(parent)
    , m_options(options)
{
    const NuvoCalendarStyle &style = NuvoCalendarStyle::standard();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(style.weekdayGap);
    auto *weekdays = new QGridLayout;
    weekdays->setSpacing(0);
    const QStringList names = weekdayNames(options.weekStart);
    for (int i = 0; i < 7; ++i) {
        auto *name = new NuvoLabel(names.at(i), this);
        name->setObjectName(QStringLiteral("nuvo-calendar-weekday"));
        name->setFont(style.weekdayFont);
        QPalette palette = name->palette();
        palette.setColor(QPalette::WindowText, style.weekday);
        name->setPalette(palette);
        name->setAlignment(Qt::AlignCenter);
        weekdays->addWidget(name, 0, i);
        weekdays->setColumnStretch(i, 1);
    }
    column->addLayout(weekdays);
    m_days = new QGridLayout;
    m_days->setHorizontalSpacing(0);
    m_days->setVerticalSpacing(options.rowGap);
    // Equal stretch and no horizontal spacing, as in the weekday grid, keep each name above its
    // column.
    for (int i = 0; i < 7; ++i)
        m_days->setColumnStretch(i, 1);
    column->addLayout(m_days);
}

QStringList NuvoMonthCalendar::weekdayNames(Qt::DayOfWeek weekStart)
{
    // Monday first.
    const QStringList names = { QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四"),
        QStringLiteral("五"), QStringLiteral("六"), QStringLiteral("日") };
    QStringList ordered;
    // Qt numbers Monday 1 to Sunday 7. For a week starting on Sunday the first index is (7 - 1 +
    // 0) % 7 = 6, "日", and the next wraps to 0, "一".
    for (int i = 0; i < 7; ++i)
        ordered.append(names.at((int(weekStart) - 1 + i) % 7));
    return ordered;
}

void NuvoMonthCalendar::showMonth(QDate month, const DayContent &content)
{
    // The name is copied before the cells go, because the focused cell is among those removed.
    const QWidget *focused = focusWidget();
    const QString focusedName = focused && isAncestorOf(focused) ? focused->objectName() : QString();
    // The old cells leave at once (a tapped one may still be in its click) and are deleted later.
    while (QLayoutItem *item = m_days->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt hands over the layout item; deleting it does not delete the widget it held.
        delete item;
    }
    m_cells.clear();
    // Any date of the month will do; it is brought back to the first.
    m_month = QDate(month.year(), month.month(), 1);
    m_rows = MonthGrid::rows(m_month, m_options.weekStart);
    for (int cell = 0; cell < m_rows * 7; ++cell) {
        const QDate date = MonthGrid::cellDate(m_month, cell, m_options.weekStart);
        const bool inMonth = date.year() == m_month.year() && date.month() == m_month.month();
        QWidget *widget = nullptr;
        if (inMonth || m_options.neighbourDays) {
            // Without a content function every day gets the defaults. Neighbouring days, when
            // shown, are asked for too.
            auto *button = new MonthCalendarDayCell(this, date, inMonth, content ? content(date) : NuvoCalendarDay {});
            connect(button, &QAbstractButton::clicked, this, [this, date] { Q_EMIT dayChosen(date); });
            m_cells.append(button);
            widget = button;
        } else {
            // A blank only holds its place in the grid. It is not added to m_cells, so dayButton
            // never finds it.
            widget = new QWidget(this);
            widget->setFixedHeight(m_options.rowHeight);
        }
        // Cell 9 lands in row 1, column 2.
        m_days->addWidget(widget, cell / 7, cell % 7);
    }
    // The keyboard stays on the day it was on.
    if (!focusedName.isEmpty()) {
        // If that day is not in the new month or is now disabled, no cell is given the focus.
        for (QAbstractButton *button : std::as_const(m_cells)) {
            if (button->objectName() == focusedName && button->isEnabled())
                button->setFocus(Qt::OtherFocusReason);
        }
    }
}

QAbstractButton *NuvoMonthCalendar::dayButton(QDate date) const
{
    const QString name = m_options.dayKeyPrefix + date.toString(QStringLiteral("yyyy-MM-dd"));
    for (QAbstractButton *button : m_cells) {
        if (button->objectName() == name)
            return button;
    }
    return nullptr;
}

bool NuvoMonthCalendar::moveFocus(QDate from, int days)
{
    // A zero step would test the same day again and again, without end if it is disabled.
    if (days == 0)
        return false;
    // Disabled days are stepped over: from the 12th by 7, with the 19th disabled, the focus lands
    // on the 26th. The loop ends because the cells cover a limited span of dates, and the first
    // date without a cell stops it.
    for (QDate date = from.addDays(days);; date = date.addDays(days)) {
        QAbstractButton *button = dayButton(date);
        if (!button)
            return false;
        if (button->isEnabled()) {
            button->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
}
