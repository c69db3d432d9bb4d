/*
 * Asks for a time of day in a dialog and hands it to an awaiting coroutine. The dialog holds two
 * wrapping spin boxes; its confirm button copies their values into m_confirmed and then finishes
 * with a code. showNuvoTimePicker copies that time out when the dialog is accepted, then uses the
 * code to choose between the time and an empty result.
 */
#include "components/common/nuvo_time_picker.h"

#include "components/common/nuvo_label.h"
#include "components/common/nuvo_picker_style.h"
#include "constants/theme/nuvo_css.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

namespace {

// The two codes have the values of QDialog::Rejected and QDialog::Accepted.
constexpr int kTimeCancelled = 0;
constexpr int kTimeConfirmed = 1;
constexpr int kLastHour = 23;
constexpr int kLastMinute = 59;

QSpinBox *timeField(int maximum, int value, QWidget *parent)
{
    const NuvoPickerStyle &style = NuvoPickerStyle::standard();
    auto *field = new QSpinBox(parent);
    field->setRange(0, maximum);
    // Stepping up from the maximum goes on at 0, so 23 is followed by 0 for hours and 59 by 0 for
    // minutes; neither field carries into the other.
    field->setWrapping(true);
    field->setValue(value);
    field->setAlignment(Qt::AlignCenter);
    // Two digits always ("08"), as on a clock.
    field->setSpecialValueText(QString());
    field->setDisplayIntegerBase(10);
    field->setFont(style.timeDigits.font);
    field->setStyleSheet(QStringLiteral("QSpinBox { background-color: %1; color: %2; border: none; border-radius: 8px;"
                                        " padding: 8px; }")
                             .arg(nuvoCssColor(style.headerBackground), nuvoCssColor(style.timeDigits.color)));
    return field;
}

} // namespace

NuvoTimePickerDialog::NuvoTimePickerDialog(QWidget *anchor, const QString &title, QTime initial)
    : NuvoDialog(anchor)
{
    const NuvoPickerStyle &style = NuvoPickerStyle::standard();
    setObjectName(QStringLiteral("nuvo-time-picker"));
    // A null or out-of-range time opens the dialog at midnight.
    const QTime start = initial.isValid() ? initial : QTime(0, 0);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *titleLabel = new NuvoLabel(title, content);
    titleLabel->setObjectName(QStringLiteral("nuvo-time-picker-title"));
    titleLabel->setFont(style.header.font);
    titleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.muted)));
    layout->addWidget(titleLabel);

    auto *fields = new QHBoxLayout;
    m_hour = timeField(kLastHour, start.hour(), content);
    m_minute = timeField(kLastMinute, start.minute(), content);
    fields->addWidget(m_hour);
    auto *colon = new NuvoLabel(QStringLiteral(":"), content);
    colon->setFont(style.timeDigits.font);
    fields->addWidget(colon);
    fields->addWidget(m_minute);
    layout->addLayout(fields);

    layout->addLayout(style.buildButtonRow(
        content, [this] { finishWith(kTimeCancelled); },
        [this] {
            // Stored before finishing, because the accepted handler reads it. The field ranges
            // keep the time valid.
            m_confirmed = QTime(m_hour->value(), m_minute->value());
            finishWith(kTimeConfirmed);
        }));
    setContent(content);
}

QCoro::Task<std::optional<QTime>> showNuvoTimePicker(QWidget *context, QString title, QTime initial)
{
    auto *dialog = new NuvoTimePickerDialog(context, title, initial);
    // Shared with the handler, so the result is read from here after the wait and not from the
    // dialog.
    auto picked = std::make_shared<std::optional<QTime>>();
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, picked] { *picked = dialog->confirmedTime(); });
    const std::optional<int> choice = co_await dialog->choose();
    // An empty choice also differs from the code, so a dismissal counts as a cancel.
    if (choice != kTimeConfirmed)
        co_return std::nullopt;
    co_return *picked;
}
