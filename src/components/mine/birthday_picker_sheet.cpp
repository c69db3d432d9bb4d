/*
 * Lets the user choose a date on three wheels. BirthdaySelection holds the chosen date and the
 * valid ranges, while the wheels only display it and report indexes back. A year or month choice
 * updates the selection first and then refills the month and day wheels through render. The static
 * pick wraps the sheet in a coroutine that yields the date, or nothing when the sheet ends without
 * a result.
 */
#include "components/mine/birthday_picker_sheet.h"

#include "components/mine/mine_style.h"
#include "components/mine/mine_wheel_column.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Numbers from 1 to count, padded to two digits, so 7 with the month suffix becomes "07月". Label
// index i stands for the value i + 1.
QStringList birthdayLabels(int count, const QString &suffix)
{
    QStringList labels;
    for (int i = 1; i <= count; ++i)
        labels.append(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')) + suffix);
    return labels;
}

} // namespace

BirthdayPickerSheet::BirthdayPickerSheet(QWidget *anchor, const QDate &initial, const QDate &latest)
    : MineBottomSheet(anchor, QStringLiteral("选择生日"))
    , m_selection(initial, latest)
{
    const MineStyle &style = MineStyle::standard();
    auto *wheels = new QWidget;
    wheels->setObjectName(QStringLiteral("birthday-picker"));
    wheels->setFixedHeight(style.account.birthdayWheelsHeight);
    auto *row = new QHBoxLayout(wheels);
    row->setContentsMargins(0, 0, 0, 0);
    m_years = new MineWheelColumn(QStringLiteral("birthday-year-picker"));
    m_months = new MineWheelColumn(QStringLiteral("birthday-month-picker"));
    m_days = new MineWheelColumn(QStringLiteral("birthday-day-picker"));
    for (MineWheelColumn *wheel : { m_years, m_months, m_days })
        row->addWidget(wheel, 1);
    body()->addWidget(wheels);
    body()->addSpacing(14);
    addButtons();
    QStringList years;
    for (int year : m_selection.years())
        years.append(QString::number(year) + QStringLiteral("年"));
    // The wheel wants an index, so the first year is subtracted: 1990 in a list starting at 1900
    // is index 90. This relies on years() being non-empty, ascending and without holes.
    m_years->setLabels(years, m_selection.year() - m_selection.years().first());
    connect(m_years, &MineWheelColumn::indexChosen, this, [this](int index) {
        m_selection.selectYear(index);
        render();
    });
    connect(m_months, &MineWheelColumn::indexChosen, this, [this](int index) {
        m_selection.selectMonth(index);
        render();
    });
    // A day choice changes no other wheel's range, so it needs no render.
    connect(m_days, &MineWheelColumn::indexChosen, this, [this](int index) { m_selection.selectDay(index); });
    connect(this, &MineBottomSheet::confirmed, this, [this] { finish(1); });
    render();
}

void BirthdayPickerSheet::render()
{
    m_months->setLabels(birthdayLabels(m_selection.monthCount(), QStringLiteral("月")), m_selection.month() - 1);
    m_days->setLabels(birthdayLabels(m_selection.dayCount(), QStringLiteral("日")), m_selection.day() - 1);
}

QCoro::Task<std::optional<QDate>> BirthdayPickerSheet::pick(QWidget *anchor, QDate initial, QDate latest)
{
    // The answer is shared by this coroutine and the handler, and is filled while the sheet is
    // finishing. After the await only the answer is read, so the sheet need not exist any more.
    auto *sheet = new BirthdayPickerSheet(anchor, initial, latest);
    auto answer = std::make_shared<std::optional<QDate>>();
    connect(sheet, &NuvoOverlay::finished, sheet, [sheet, answer](std::optional<int> result) {
        if (result)
            *answer = sheet->selection().date();
    });
    (void)co_await sheet->result();
    co_return *answer;
}
