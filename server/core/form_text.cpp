#include "core/form_text.h"

#include <QSet>
#include <QTextBoundaryFinder>

namespace {

bool isRegionalIndicatorAt(const QString &text, qsizetype index)
{
    if (index < 0 || index + 1 >= text.size() || !text.at(index).isHighSurrogate())
        return false;
    const char32_t codePoint = QChar::surrogateToUcs4(text.at(index), text.at(index + 1));
    return codePoint >= 0x1F1E6 && codePoint <= 0x1F1FF;
}

// Where a flag's two regional indicators meet: each run of indicators pairs from its start.
QSet<qsizetype> insideFlags(const QString &text)
{
    QSet<qsizetype> inside;
    qsizetype index = 0;
    while (index < text.size()) {
        if (!isRegionalIndicatorAt(text, index)) {
            ++index;
            continue;
        }
        while (isRegionalIndicatorAt(text, index) && isRegionalIndicatorAt(text, index + 2)) {
            inside.insert(index + 2);
            index += 4;
        }
        if (isRegionalIndicatorAt(text, index))
            index += 2;
    }
    return inside;
}

} // namespace

namespace formText {

qsizetype length(const QString &text)
{
    // Qt 6.4's boundary finder splits a flag that follows an emoji ZWJ sequence; the forms count it as one.
    const QSet<qsizetype> inside = insideFlags(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype characters = 0;
    for (qsizetype boundary = finder.toNextBoundary(); boundary != -1; boundary = finder.toNextBoundary()) {
        if (!inside.contains(boundary))
            ++characters;
    }
    return characters;
}

} // namespace formText
