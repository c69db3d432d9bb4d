/*
 * Asks the user for a text or for a date and time, through coroutines that suspend while a dialog
 * or picker is open and return an optional. The text path puts its own input field into an alert
 * dialog; the confirm handler stores the trimmed text in a shared string and then closes the
 * dialog, and the resumed coroutine reads that string. The time path shows the date picker, then
 * the time picker, and joins both answers as Beijing wall time. Widgets that may be destroyed
 * during a wait are held through QPointer.
 */
#include "components/companion/companion_dialogs.h"

#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_date_picker.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_time_picker.h"
#include "utils/clock.h"
#include "utils/text.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>

#include <chrono>

namespace {

// The field of the text dialog: one line for a number, else lines of text, cut at the limit.
class CompanionTextField final : public QWidget {
public:
    CompanionTextField(const CompanionTextDialogOptions &options, int maxLength)
        : m_maxLength(maxLength)
    {
        setObjectName(QStringLiteral("companion-text-dialog-field"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        auto *label = new NuvoLabel(options.label);
        label->setObjectName(QStringLiteral("companion-text-dialog-label"));
        layout->addWidget(label);
        if (options.numeric) {
            m_line = new QLineEdit;
            m_line->setObjectName(QStringLiteral("companion-text-dialog-input"));
            m_line->setMaxLength(maxLength);
            m_line->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            // Typing "12.5" passes, while a second point as in "1.2.3" is refused. The validator
            // is a child of the line edit and is deleted with it.
            m_line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), m_line));
            QObject::connect(m_line, &QLineEdit::textChanged, this, [this] { updateCounter(); });
            layout->addWidget(m_line);
        } else {
            m_lines = new QPlainTextEdit;
            m_lines->setObjectName(QStringLiteral("companion-text-dialog-input"));
            // Tab moves on to the buttons instead of putting a tab character into the text.
            m_lines->setTabChangesFocus(true);
            m_lines->setFixedHeight(96);
            // QPlainTextEdit has no maximum length of its own, so the limit is applied after each
            // change.
            QObject::connect(m_lines, &QPlainTextEdit::textChanged, this, [this] { limitLines(); });
            layout->addWidget(m_lines);
        }
        m_counter = new NuvoLabel;
        m_counter->setObjectName(QStringLiteral("companion-text-dialog-counter"));
        m_counter->setAlignment(Qt::AlignRight);
        layout->addWidget(m_counter);
        updateCounter();
    }

    // Exactly one of the two editors exists, chosen in the constructor; the other pointer stays
    // null.
    [[nodiscard]] QString text() const { return m_line ? m_line->text() : m_lines->toPlainText(); }

private:
    void limitLines()
    {
        const QString current = m_lines->toPlainText();
        if (current.size() > m_maxLength) {
            // setPlainText would emit textChanged and enter this method again, so the signal is
            // held back and the counter is refreshed once below.
            const QSignalBlocker blocker(m_lines);
            m_lines->setPlainText(current.left(m_maxLength));
            // Replacing the whole text puts the cursor at the start; typing should go on at the
            // end.
            m_lines->moveCursor(QTextCursor::End);
        }
        updateCounter();
    }

    // Counts the text as typed, spaces included, in QString's UTF-16 units: "3.5" with a limit of
    // 12 shows "3/12".
    void updateCounter() { m_counter->setText(QStringLiteral("%1/%2").arg(text().size()).arg(m_maxLength)); }

    int m_maxLength = 0;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_lines = nullptr;
    NuvoLabel *m_counter = nullptr;
};

} // namespace

QCoro::Task<std::optional<QString>> companionTextDialog(QWidget *context, QString title, CompanionTextDialogOptions options)
{
    const int maxLength = options.maxLength.value_or(options.numeric ? 12 : 1000);
    QPointer<NuvoAlertDialog> dialog = new NuvoAlertDialog(context);
    dialog->setObjectName(QStringLiteral("companion-text-dialog"));
    dialog->setTitle(title);
    dialog->setInlineActions(true);
    auto *field = new CompanionTextField(options, maxLength);
    dialog->setContentWidget(field);
    dialog->addAction(QStringLiteral("返回"), NuvoAlertDialog::kCancelled);
    auto *confirm = new QPushButton(QStringLiteral("确认"));
    confirm->setObjectName(QStringLiteral("companion-text-dialog-confirm"));
    // Shared by the click handler and this coroutine, so the text can still be read after the
    // dialog and its field are gone.
    auto entered = std::make_shared<QString>();
    const QPointer<CompanionTextField> guardedField(field);
    // The dialog is the connection's context, so the handler is dropped together with it.
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog, guardedField, entered] {
        if (!dialog || !guardedField)
            return;
        const QString trimmed = Text::trim(guardedField->text());
        if (trimmed.isEmpty())
            return;
        *entered = trimmed;
        // The text must be stored before this call, because finishing the dialog lets the waiting
        // coroutine go on and read it.
        dialog->finishWith(NuvoAlertDialog::kConfirmed);
    });
    dialog->addAction(confirm);
    auto choosing = dialog->choose();
    const std::optional<int> choice = co_await std::move(choosing);
    // An empty optional also differs from kConfirmed, so closing without a choice gives none, like
    // the cancel button.
    if (choice != NuvoAlertDialog::kConfirmed)
        co_return std::nullopt;
    co_return *entered;
}

Instant companionInstantOfBeijing(QDate date, QTime time)
{
    // The wall time is first labelled as UTC and then moved back eight hours, which keeps the
    // machine's zone out of it. 09:00 becomes 01:00 UTC, and 02:00 on the 2nd becomes 18:00 UTC on
    // the 1st. Seconds are dropped.
    const QDateTime wall(date, QTime(time.hour(), time.minute()), Qt::UTC);
    return Instant::fromDateTime(wall) - std::chrono::hours(8);
}

QCoro::Task<std::optional<Instant>> companionPickTime(QWidget *context, Clock &clock, std::optional<Instant> initial)
{
    // The context can be destroyed while a picker is open, so it is checked again after each wait.
    const QPointer<QWidget> guarded(context);
    const QDateTime beijingNow = clock.now().toBeijing();
    const QDate today = beijingNow.date();
    const std::optional<QDateTime> start = initial ? std::optional<QDateTime>(initial->toBeijing()) : std::nullopt;
    const QDate first = today;
    const QDate last = beijingNow.addDays(365).date();
    QDate initialDate = start ? start->date() : beijingNow.addDays(1).date();
    // An initial date in the past moves up to today, and one beyond the range moves back to its
    // last day, so the picker opens on a date it can offer.
    initialDate = std::clamp(initialDate, first, last);
    auto pickingDate = showNuvoDatePicker(context, first, initialDate, last);
    const std::optional<QDate> date = co_await std::move(pickingDate);
    if (!date || !guarded)
        co_return std::nullopt;
    const QTime initialTime = start ? QTime(start->time().hour(), start->time().minute()) : QTime(9, 0);
    auto pickingTime = showNuvoTimePicker(guarded, QStringLiteral("选择时间"), initialTime);
    const std::optional<QTime> time = co_await std::move(pickingTime);
    if (!time || !guarded)
        co_return std::nullopt;
    co_return companionInstantOfBeijing(*date, *time);
}
