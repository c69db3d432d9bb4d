/*
 * Presents a date range choice as a bottom sheet and hands the confirmed range to an awaiting
 * caller. The widgets are built once; after that each tap changes m_choice and calls render, which
 * brings the widgets back in line with it, so no handler edits the display by itself. Confirming
 * writes the range into a shared answer and then finishes the sheet, and the waiting coroutine
 * reads it from there. The sheet's height is measured from its content again whenever it is laid
 * out.
 */
#include "components/companion/companion_date_range_sheet.h"

#include "components/common/nuvo_calendar_style.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_month_calendar.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_sheet_surface.h"
#include "components/companion/companion_calendar_views.h"
#include "components/companion/companion_style.h"
#include "constants/theme/nuvo_theme.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QBoxLayout>
#include <QGridLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>

namespace {

// Used both for the base class and in layoutContent, so that the two work with the same height
// limit.
constexpr qreal kRangeHeightFraction = 0.88;
// The top and bottom margins of the sheet and the action row under the scrolled area.
constexpr int kRangeChromeHeight = 8 + 12 + 8 + 52 + 4;

// Empties a layout at once: its widgets leave the sheet now (a tapped cell may still be in its click) and are
// deleted later.
void clearRangeLayout(QLayout *layout)
{
    // takeAt gives up ownership of the item, so it is deleted here. Deleting an item leaves its
    // widget alone, which is why the widget is dealt with separately. On an empty layout takeAt
    // returns null and the loop ends.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

// A click flips the checked state of a checkable button by itself; renderFields sets it back so
// that it marks the active field. A click on the end field before a start is picked thus leaves
// the start field checked.
QPushButton *rangeField(const QString &key)
{
    auto *field = new QPushButton;
    field->setObjectName(key);
    field->setCheckable(true);
    field->setCursor(Qt::PointingHandCursor);
    field->setMinimumHeight(64);
    field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return field;
}

} // namespace

// The order matters: buildBody creates the widgets that render writes to, and m_scrolled, which
// layoutContent needs. The answer is held by a shared pointer so that it can outlive the sheet.
CompanionDateRangeSheet::CompanionDateRangeSheet(QWidget *anchor, QDate first, QDate initial, QDate last)
    : NuvoBottomSheet(anchor, QColor(Qt::transparent), CompanionStyle::standard().rangeBarrier, 16, kRangeHeightFraction)
    , m_choice(first, initial, last)
    , m_answer(std::make_shared<std::optional<CompanionDateRange>>())
{
    setObjectName(QStringLiteral("companion-date-range-sheet"));
    auto *surface = new NuvoSheetSurface;
    surface->setChild(buildBody());
    setContent(surface);
    render();
}

CompanionDateRangeSheet::~CompanionDateRangeSheet() = default;

// Creates the fixed parts and the connections. Whatever depends on the choice (field texts, month
// title, summary, enabled states) is left blank here and filled by render, so a new element that
// follows the choice needs its update there.
QWidget *CompanionDateRangeSheet::buildBody()
{
    auto *body = new QWidget;
    auto *outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 8, 0, 12);
    outer->setSpacing(0);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 4, 20, 8);
    column->setSpacing(12);

    const CompanionStyle &style = CompanionStyle::standard();
    auto *header = new QHBoxLayout;
    header->addWidget(companionCalendarText(QStringLiteral("选择可接日期"), style.rangeTitle), 1);
    QToolButton *close = companionCalendarIconButton(NuvoIconShape::Close, QStringLiteral("关闭"), QStringLiteral("range-close"));
    connect(close, &QToolButton::clicked, this, [this] { finish(std::nullopt); });
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(companionCalendarText(QStringLiteral("请选择开始日期和结束日期"), style.rangeNote));

    m_fields = new QBoxLayout(QBoxLayout::LeftToRight);
    m_fields->setSpacing(8);
    m_startField = rangeField(QStringLiteral("range-start"));
    m_endField = rangeField(QStringLiteral("range-end"));
    m_dash = companionCalendarText(QStringLiteral("–"), style.rangeDash);
    m_dash->setWordWrap(false);
    m_fields->addWidget(m_startField, 1);
    m_fields->addWidget(m_dash, 0, Qt::AlignCenter);
    m_fields->addWidget(m_endField, 1);
    connect(m_startField, &QPushButton::clicked, this, [this] {
        m_choice.edit(false);
        render();
    });
    connect(m_endField, &QPushButton::clicked, this, [this] {
        m_choice.edit(true);
        render();
    });
    column->addLayout(m_fields);

    auto *monthRow = new QHBoxLayout;
    m_previous = companionCalendarIconButton(NuvoIconShape::ChevronLeft, QStringLiteral("日期范围上一月"), QStringLiteral("range-previous"));
    m_next = companionCalendarIconButton(NuvoIconShape::ChevronRight, QStringLiteral("日期范围下一月"), QStringLiteral("range-next"));
    m_monthButton = new QPushButton;
    m_monthButton->setObjectName(QStringLiteral("range-month"));
    m_monthButton->setFlat(true);
    m_monthButton->setCursor(Qt::PointingHandCursor);
    // A button puts its icon before the text in its layout direction; right to left therefore
    // places the arrow to the right of the month title.
    m_monthButton->setLayoutDirection(Qt::RightToLeft);
    m_monthButton->setIconSize(QSize(16, 16));
    m_monthButton->setStyleSheet(QStringLiteral("QPushButton { border: none; font-size: %1px; font-weight: %2;"
                                                " color: %3; padding: 6px 8px; }")
            .arg(style.rangeMonth.pixelSize())
            .arg(style.rangeMonth.weight())
            .arg(style.rangeMonth.color.name()));
    connect(m_previous, &QToolButton::clicked, this, [this] {
        m_choice.moveMonth(-1);
        render();
    });
    connect(m_next, &QToolButton::clicked, this, [this] {
        m_choice.moveMonth(1);
        render();
    });
    connect(m_monthButton, &QPushButton::clicked, this, [this] {
        m_choice.toggleMonthList();
        render();
    });
    monthRow->addWidget(m_previous);
    monthRow->addStretch(1);
    monthRow->addWidget(m_monthButton);
    monthRow->addStretch(1);
    monthRow->addWidget(m_next);
    column->addLayout(monthRow);

    // The day grid and the month list share one place in the column; render decides which of the
    // two is on top.
    m_stack = new QStackedWidget;
    NuvoMonthCalendarOptions calendar;
    calendar.weekStart = Qt::Monday;
    calendar.circle = NuvoCalendarStyle::standard().pickerCircle;
    calendar.rowHeight = NuvoCalendarStyle::standard().pickerRowHeight;
    calendar.rowGap = NuvoCalendarStyle::standard().pickerRowGap;
    calendar.dayKeyPrefix = QStringLiteral("range-day-");
    m_grid = new NuvoMonthCalendar(calendar);
    m_grid->setObjectName(QStringLiteral("range-grid"));
    connect(m_grid, &NuvoMonthCalendar::dayChosen, this, &CompanionDateRangeSheet::tapDay);
    m_monthList = new QWidget;
    m_monthListLayout = new QGridLayout(m_monthList);
    m_monthListLayout->setContentsMargins(0, 0, 0, 0);
    m_monthListLayout->setSpacing(8);
    m_stack->addWidget(m_grid);
    m_stack->addWidget(m_monthList);
    column->addWidget(m_stack);

    m_summary = companionCalendarText(QString(), style.rangeSummary);
    m_summary->setObjectName(QStringLiteral("range-summary"));
    m_summary->setAccessibleDescription(QStringLiteral("已选日期"));
    column->addWidget(m_summary);
    column->addWidget(companionCalendarText(QStringLiteral("已有预约时段不能重复接单"), style.rangeFootnote));
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    // The sheet's white shows through the scrolled area.
    scroll->viewport()->setAutoFillBackground(false);
    // setWidget turns the content's background filling on, so it has to be switched off after that
    // call, not before.
    content->setAutoFillBackground(false);
    // layoutContent measures this widget's layout to find the height the sheet would like to have.
    m_scrolled = content;
    outer->addWidget(scroll, 1);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(20, 8, 20, 0);
    actions->setSpacing(12);
    auto *cancel = new QPushButton(QStringLiteral("取消"));
    cancel->setObjectName(QStringLiteral("range-cancel"));
    NuvoTheme::setButtonKind(cancel, NuvoButtonKind::Outlined);
    connect(cancel, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
    m_confirm = new QPushButton(QStringLiteral("确认日期"));
    m_confirm->setObjectName(QStringLiteral("range-confirm"));
    NuvoTheme::setButtonKind(m_confirm, NuvoButtonKind::Filled);
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        // The range is empty until both dates are picked, and then the click does nothing. The
        // answer must be stored before finish, because chosen reads it as soon as the result
        // arrives.
        const std::optional<CompanionDateRange> range = m_choice.range();
        if (!range)
            return;
        *m_answer = range;
        finish(kConfirmed);
    });
    actions->addWidget(cancel, 1);
    actions->addWidget(m_confirm, 1);
    outer->addLayout(actions);
    return body;
}

// Run after each change of m_choice. It can be repeated without harm: widgets are set to values
// derived from the choice, and nothing in the choice itself is altered.
void CompanionDateRangeSheet::render()
{
    renderFields();
    m_previous->setEnabled(m_choice.canGoBack());
    m_next->setEnabled(m_choice.canGoForward());
    m_monthButton->setText(companionMonthTitle(m_choice.month()));
    m_monthButton->setIcon(NuvoIcons::icon(
        m_choice.monthListOpen() ? NuvoIconShape::ArrowUp : NuvoIconShape::ArrowDown, CompanionStyle::standard().rangeText,
        16));
    m_monthButton->setAccessibleName(companionMonthTitle(m_choice.month()));
    // Just the visible page is refreshed. While the month list is open the grid keeps its old
    // state, and so does m_shownRange, until the list closes.
    if (m_choice.monthListOpen()) {
        renderMonths();
        m_stack->setCurrentWidget(m_monthList);
    } else {
        renderGrid();
        m_stack->setCurrentWidget(m_grid);
    }
    const QString summary = m_choice.summary();
    // The text is compared first so that a mere month change, which leaves the summary as it was,
    // is not announced. The accessible name is set before the event, since a screen reader asks
    // for the name when the event reaches it.
    if (m_summary->text() != summary) {
        m_summary->setText(summary);
        m_summary->setAccessibleName(summary);
        // Assistive technology hears the new summary.
        QAccessibleEvent announce(m_summary, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&announce);
    }
    m_confirm->setEnabled(m_choice.canConfirm());
    // Comes last because the steps above may change the height needed, for instance from a month
    // of five rows to one of six, or from the grid to the month list.
    refitContent();
}

void CompanionDateRangeSheet::renderFields()
{
    // The two colours follow different rules: the border takes the accent when the field is active
    // or has a date, the text takes the full colour only with a date. An active field without a
    // date thus has an accent border around muted text.
    const auto paint = [](QPushButton *field, const QString &caption, const std::optional<QDate> &date,
                           const QString &unset, bool active) {
        const CompanionStyle &style = CompanionStyle::standard();
        const bool green = active || date.has_value();
        field->setText(caption + u'\n' + (date ? companionLongDate(*date) : unset));
        field->setChecked(active);
        field->setAccessibleName(field->text());
        // The three strings go into %1 to %3 in one call, by number and not by position in the
        // text, which leaves %4 for the size.
        field->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; border-radius: 12px;"
                                            " background: %3; border: 1px solid %1; color: %2; font-size: %4px; }")
                .arg(green ? style.rangeAccent.name() : style.rangeBorder.name(),
                    date ? style.rangeText.name() : style.rangeNote.color.name(), style.surface.name())
                .arg(style.rangeFieldTextSize));
    };
    paint(m_startField, QStringLiteral("开始日期"), m_choice.start(), QStringLiteral("请选择开始日期"),
        !m_choice.pickingEnd());
    paint(m_endField, QStringLiteral("结束日期"), m_choice.end(), QStringLiteral("请选择结束日期"), m_choice.pickingEnd());
}

void CompanionDateRangeSheet::renderGrid()
{
    const std::optional<CompanionDateRange> shown = m_choice.range();
    // The earlier range has to be copied before m_shownRange is overwritten on the next line; the
    // callback compares each day with it.
    const std::optional<CompanionDateRange> before = m_shownRange;
    m_shownRange = shown;
    m_grid->showMonth(m_choice.month(), [this, before](QDate day) {
        NuvoCalendarDay content;
        content.enabled = m_choice.dayEnabled(day);
        content.selected = m_choice.isEndPoint(day);
        content.inRange = m_choice.inRange(day);
        // A start or end not yet picked is an empty optional, which equals no day, so the flag is
        // false without a separate test.
        content.rangeStart = day == m_choice.start();
        content.rangeEnd = day == m_choice.end();
        // The band fades in on a day that was not in the range before.
        content.bandFadesIn = content.inRange && !(before && day >= before->start && day <= before->end);
        return content;
    });
}

// Builds the buttons anew on each render with the list open, so the accent border follows the
// month shown.
void CompanionDateRangeSheet::renderMonths()
{
    clearRangeLayout(m_monthListLayout);
    const QList<QDate> months = m_choice.months();
    for (qsizetype i = 0; i < months.size(); ++i) {
        const QDate month = months[i];
        auto *button = new QPushButton(companionMonthTitle(month));
        button->setObjectName(QStringLiteral("range-month-") + month.toString(QStringLiteral("yyyy-MM")));
        button->setCursor(Qt::PointingHandCursor);
        const CompanionStyle &style = CompanionStyle::standard();
        // Both sides of the comparison are the first day of a month, so plain equality finds the
        // month shown.
        button->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 16px; padding: 8px;"
                                             " background: %2; color: %3; font-size: %4px; }")
                .arg(month == m_choice.month() ? style.rangeAccent.name() : style.rangeBorder.name(),
                    style.surface.name(), style.rangeText.name())
                .arg(style.rangeFieldTextSize));
        connect(button, &QPushButton::clicked, this, [this, month] {
            // showMonth also closes the list, so the render that follows draws the grid and the
            // clicked button is not removed during its own click.
            m_choice.showMonth(month);
            render();
        });
        // Three months to a row: the seventh, with i = 6, lands in row 2, column 0.
        m_monthListLayout->addWidget(button, int(i / 3), int(i % 3));
    }
}

// Callable from outside the grid as well, so it checks the day itself; a disabled day changes
// nothing and causes no render.
void CompanionDateRangeSheet::tapDay(QDate day)
{
    if (!m_choice.dayEnabled(day))
        return;
    m_choice.select(day);
    render();
}

// Reads the arrangement that layoutContent chose last, so it is current only after a layout.
bool CompanionDateRangeSheet::fieldsSideBySide() const
{
    return m_fields->direction() == QBoxLayout::LeftToRight;
}

// Centres the sheet at the bottom of the window. A window 800 wide gives a sheet 560 wide with its
// left edge at 120.
void CompanionDateRangeSheet::layoutContent()
{
    QWidget *surface = sheet();
    if (!surface || !m_scrolled)
        return;
    const int sheetWidth = std::min(width(), kMaxWidth);
    // The fields' arrangement first: it changes the height the content asks for.
    const bool sideBySide = sheetWidth >= kSideBySideWidth;
    m_fields->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_dash->setVisible(sideBySide);
    // A window 1000 high allows 880. Content of 500 plus 84 for the parts outside the scrolled
    // area gives a sheet of 584; content of 900 would need 984, is held to 880 and scrolls.
    const int limit = int(height() * kRangeHeightFraction);
    // The scrolled area as tall as its content at this width, then the action row and the margins outside it.
    QLayout *layout = m_scrolled->layout();
    // Wrapping text grows taller as the sheet gets narrower, so the height is asked for at the
    // actual width where the layout supports that.
    const int inner = layout->hasHeightForWidth() ? layout->totalHeightForWidth(sheetWidth)
                                                  : layout->totalSizeHint().height();
    const int wanted = inner + kRangeChromeHeight;
    const int sheetHeight = std::clamp(wanted, 0, limit);
    surface->setGeometry((width() - sheetWidth) / 2, height() - sheetHeight, sheetWidth, sheetHeight);
}

QCoro::Task<std::optional<CompanionDateRange>> CompanionDateRangeSheet::chosen()
{
    // The coroutine keeps its own share of the answer, because the sheet may be gone when it
    // resumes. No member may be used after the co_await.
    const auto answer = m_answer;
    auto closing = result();
    const std::optional<int> closed = co_await std::move(closing);
    // An empty result, from closing without confirming, also differs from kConfirmed, so both
    // cases end here.
    if (closed != kConfirmed)
        co_return std::nullopt;
    co_return *answer;
}

// The sheet is not touched after the wait; the range comes from the task alone.
QCoro::Task<std::optional<CompanionDateRange>> showCompanionDateRangeSheet(
    QWidget *anchor, QDate first, QDate initial, QDate last)
{
    auto *sheet = new CompanionDateRangeSheet(anchor, first, initial, last);
    auto choosing = sheet->chosen();
    co_return co_await std::move(choosing);
}
