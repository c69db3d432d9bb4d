#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

namespace testsupport {

// Types the text key by key, one key every delay ms, as a quick typist does. Keys outside ASCII carry their
// text the way a keyboard layout that has them sends it.
inline void typeQuickly(QWidget *field, const QString &text, int delayMs = 60)
{
    for (const QChar character : text) {
        if (character.unicode() < 0x80)
            QTest::keyClick(field, char(character.unicode()), Qt::NoModifier, delayMs);
        else
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(character), Qt::NoModifier, delayMs);
    }
}

} // namespace testsupport
