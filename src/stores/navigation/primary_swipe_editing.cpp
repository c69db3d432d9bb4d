#include "stores/navigation/primary_swipe_editing.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

bool isEditableText(const QWidget *widget)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(widget))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(widget))
        return !spin->isReadOnly();
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->isEditable();
    return false;
}

} // namespace

bool isPrimarySwipeEditing()
{
    return isEditingTextIn(QApplication::focusWidget());
}

bool isEditingTextIn(const QWidget *focused)
{
    // Composite fields put the focus on an inner child (a text edit's viewport, a kit widget's
    // line edit), so the focused widget's ancestors count as well.
    for (const QWidget *widget = focused; widget; widget = widget->parentWidget()) {
        if (isEditableText(widget))
            return true;
    }
    return false;
}
