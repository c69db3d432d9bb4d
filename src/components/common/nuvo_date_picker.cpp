/*
 * Shows a calendar in a dialog and turns the way it closes into an optional date. The calendar
 * holds the current choice, the header mirrors it through selectionChanged, and the confirm button
 * copies it to m_confirmed before closing. showNuvoDatePicker() copies that date out as the dialog
 * is accepted, then uses the button's code to decide whether to return it.
 */
#include "components/common/nuvo_date_picker.h"

#include "components/common/nuvo_date_picker_calendar.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_picker_style.h"
#include "constants/theme/nuvo_css.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Both buttons close through finishWith(), which accepts the dialog, so these codes are what tells
// cancel from confirm.
constexpr int kDateCancelled = 0;
constexpr int kDateConfirmed = 1;

} // namespace

NuvoDatePickerDialog::NuvoDatePickerDialog(
    QWidget *anchor, QDate first, QDate initial, QDate last, std::optional<QLocale> locale)
    : NuvoDialog(anchor)
{
    const NuvoPickerStyle &style = NuvoPickerStyle::standard();
    setObjectName(QStringLiteral("nuvo-date-picker"));
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);

    const QLocale shownLocale = locale.value_or(QLocale(QLocale::Chinese, QLocale::China));
    auto *header = new NuvoLabel(content);
    header->setObjectName(QStringLiteral("nuvo-date-picker-header"));
    header->setFont(style.header.font);
    header->setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: %2; padding: 12px; border-radius: 8px; }")
                              .arg(nuvoCssColor(style.headerBackground), nuvoCssColor(style.text)));
    layout->addWidget(header);

    m_calendar = new NuvoDatePickerCalendar(first, initial, last, content);
    auto showDate = [header, shownLocale](QDate date) { header->setText(shownLocale.toString(date, QLocale::LongFormat)); };
    // The signal is not connected yet, so the first date is set by hand. It is read from the
    // calendar because initial may have been moved into the range.
    showDate(m_calendar->selectedDate());
    connect(m_calendar, &NuvoDatePickerCalendar::selectionChanged, this, [this, showDate] { showDate(m_calendar->selectedDate()); });
    layout->addWidget(m_calendar);

    layout->addLayout(style.buildButtonRow(
        content, [this] { finishWith(kDateCancelled); },
        [this] {
            // Stored first, because the accepted handler reads it while finishWith() is still
            // running.
            m_confirmed = m_calendar->selectedDate();
            finishWith(kDateConfirmed);
        }));
    setContent(content);
}

QCoro::Task<std::optional<QDate>> showNuvoDatePicker(
    QWidget *context, QDate first, QDate initial, QDate last, std::optional<QLocale> locale)
{
    auto *dialog = new NuvoDatePickerDialog(context, first, initial, last, locale);
    // Read when confirmed: the dialog deletes itself after it closes.
    auto picked = std::make_shared<std::optional<QDate>>();
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, picked] { *picked = dialog->confirmedDate(); });
    const std::optional<int> choice = co_await dialog->choose();
    // A dismissed dialog gives an empty choice, which also differs from kDateConfirmed.
    if (choice != kDateConfirmed)
        co_return std::nullopt;
    co_return *picked;
}
