#pragma once

#include <QString>

class QWidget;

namespace testsupport {

// Types as a keyboard with an input method does: one key press and release per character, each carrying its
// character (QTest's key clicks know only Latin keys).
void typeWithInputMethod(QWidget *widget, const QString &text);

// Enters the text as an input method commits it, the whole text at once, which Chinese needs: into the field's
// focus proxy when it has one, after giving the field the focus.
void commitWithInputMethod(QWidget *field, const QString &text);

} // namespace testsupport
