#include "components/common/nuvo_form_errors.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>

namespace {

// A message view shows when it is not hidden (up to its window) and, for a label, says something.
bool formMessageShown(const QWidget *message)
{
    if (!message || !message->isVisibleTo(message->window()))
        return false;
    const auto *label = qobject_cast<const QLabel *>(message);
    return !label || !label->text().isEmpty();
}

// Brings the field, and its message, into view in each scroll area around it, the nearest first: the bottom of
// the two first, then the field's top, so that when both cannot show the field does, and a field brought down from
// above the view keeps the margin that shows its label.
void formScrollTo(QWidget *field, QWidget *message)
{
    if (!field)
        return;
    // A message shown a moment ago has no place yet: the form is laid out first, or the scroll areas would measure
    // the field where it stood before.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QWidget *ancestor = field->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        auto *scroll = qobject_cast<QScrollArea *>(ancestor);
        QWidget *content = scroll ? scroll->widget() : nullptr;
        if (!content || !content->isAncestorOf(field))
            continue;
        QRect shown(field->mapTo(content, QPoint(0, 0)), field->size());
        if (message && content->isAncestorOf(message) && message->isVisibleTo(content))
            shown |= QRect(message->mapTo(content, QPoint(0, 0)), message->size());
        scroll->ensureVisible(shown.left(), shown.bottom());
        scroll->ensureVisible(shown.left(), shown.top());
    }
}

} // namespace

void NuvoFormErrors::addField(QWidget *field, QWidget *message)
{
    QPointer<QWidget> held(field);
    QPointer<QWidget> shown(message);
    m_fields.push_back({ [held] { return held.data(); }, [shown] { return formMessageShown(shown.data()); }, message });
}

void NuvoFormErrors::addField(std::function<QWidget *()> field, std::function<bool()> inError, QWidget *message)
{
    m_fields.push_back({ std::move(field), std::move(inError), message });
}

QWidget *NuvoFormErrors::revealFirstError() const
{
    for (const Field &entry : m_fields) {
        if (!entry.inError())
            continue;
        QWidget *field = entry.field();
        if (!field)
            continue;
        reveal(field, entry.message);
        return field;
    }
    return nullptr;
}

void NuvoFormErrors::reveal(QWidget *field, QWidget *message)
{
    if (!field)
        return;
    formScrollTo(field, message);
    field->setFocus(Qt::OtherFocusReason);
    // Views a redraw just put in a layout show only at the next turn of the event loop (Qt shows them by a queued
    // call), and pushing the field down then would leave the view on what stood above it: measured once more after.
    QPointer<QWidget> shownField(field);
    QPointer<QWidget> shownMessage(message);
    QTimer::singleShot(0, field, [shownField, shownMessage] { formScrollTo(shownField, shownMessage); });
}

