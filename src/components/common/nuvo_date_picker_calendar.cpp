/*
 * Keeps one selected day and one shown month, and redraws the month row and the grid from them. A
 * day chosen in the grid enters setSelectedDate(), the arrows enter showMonth(), and a change
 * through either ends in render(), which brings the buttons, title and day states up to date.
 * m_month is kept as the first day of a month, so months can be compared as plain dates.
 */
#include "components/common/nuvo_date_picker_calendar.h"

#include "components/common/nuvo_calendar_style.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_month_calendar.h"
#include "components/common/nuvo_picker_style.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QToolButton *datePickerMonthButton(NuvoIconShape shape, const QString &tip, const QString &key, QWidget *parent)
{
    const NuvoPickerStyle &style = NuvoPickerStyle::standard();
    auto *button = new QToolButton(parent);
    button->setObjectName(key);
    button->setIcon(NuvoIcons::icon(shape, style.text, style.monthArrowSize));
    button->setIconSize(QSize(style.monthArrowSize, style.monthArrowSize));
    button->setToolTip(nuvoPlainToolTip(tip));
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QDate datePickerMonthOf(QDate date)
{
    return QDate(date.year(), date.month(), 1);
}

} // namespace

// The members are initialised in order, each from the ones before. A last day earlier than first
// is raised to first, since std::clamp needs ordered bounds: 10 May to 1 May becomes the single
// day 10 May. An invalid initial day is replaced by first.
NuvoDatePickerCalendar::NuvoDatePickerCalendar(QDate first, QDate initial, QDate last, QWidget *parent)
    : QWidget(parent)
    , m_first(first)
    , m_last(std::max(first, last))
    , m_selected(std::clamp(initial.isValid() ? initial : first, m_first, m_last))
    , m_month(datePickerMonthOf(m_selected))
{
    const NuvoPickerStyle &picker = NuvoPickerStyle::standard();
    const NuvoCalendarStyle &style = NuvoCalendarStyle::standard();
    setObjectName(QStringLiteral("nuvo-date-calendar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *row = new QHBoxLayout;
    m_previous = datePickerMonthButton(NuvoIconShape::ChevronLeft, QStringLiteral("上一月"), QStringLiteral("nuvo-date-previous"), this);
    m_next = datePickerMonthButton(NuvoIconShape::ChevronRight, QStringLiteral("下一月"), QStringLiteral("nuvo-date-next"), this);
    m_title = new NuvoLabel(this);
    m_title->setObjectName(QStringLiteral("nuvo-date-month"));
    m_title->setFont(picker.monthTitle.font);
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, picker.monthTitle.color);
    m_title->setPalette(palette);
    m_title->setAlignment(Qt::AlignCenter);
    row->addWidget(m_previous);
    row->addWidget(m_title, 1);
    row->addWidget(m_next);
    column->addLayout(row);
    connect(m_previous, &QToolButton::clicked, this, [this] { showMonth(m_month.addMonths(-1)); });
    connect(m_next, &QToolButton::clicked, this, [this] { showMonth(m_month.addMonths(1)); });

    NuvoMonthCalendarOptions options;
    options.weekStart = Qt::Monday;
    options.circle = style.dialogCircle;
    options.rowHeight = style.dialogRowHeight;
    options.dayKeyPrefix = QStringLiteral("nuvo-date-");
    m_grid = new NuvoMonthCalendar(options, this);
    connect(m_grid, &NuvoMonthCalendar::dayChosen, this, &NuvoDatePickerCalendar::setSelectedDate);
    column->addWidget(m_grid);
    // Needs the arrows, the title and the grid, so it comes after they are built.
    render();
}

void NuvoDatePickerCalendar::setSelectedDate(QDate date)
{
    if (!date.isValid() || date < m_first || date > m_last)
        return;
    const bool changed = date != m_selected;
    m_selected = date;
    // Set here rather than through showMonth(), which returns early for the month already shown
    // and would leave the old day marked.
    m_month = datePickerMonthOf(date);
    render();
    // Choosing the selected day again brings its month back without a signal.
    if (changed)
        Q_EMIT selectionChanged();
}

void NuvoDatePickerCalendar::showMonth(QDate month)
{
    // The bounds are reduced to months too: for a range of 10 March to 5 May, 1 March is kept and
    // June becomes 1 May.
    const QDate wanted = std::clamp(datePickerMonthOf(month), datePickerMonthOf(m_first), datePickerMonthOf(m_last));
    if (wanted == m_month)
        return;
    m_month = wanted;
    render();
}

void NuvoDatePickerCalendar::render()
{
    m_previous->setEnabled(m_month > datePickerMonthOf(m_first));
    m_next->setEnabled(m_month < datePickerMonthOf(m_last));
    m_title->setText(QStringLiteral("%1年%2月").arg(m_month.year()).arg(m_month.month()));
    m_grid->showMonth(m_month, [this](QDate date) {
        NuvoCalendarDay day;
        // Tested by day, as the first and last months may lie only partly in the range.
        day.enabled = date >= m_first && date <= m_last;
        day.selected = date == m_selected;
        return day;
    });
}
