#include "viewmodels/search/search_result_text.h"

#include <QStringView>

namespace searchResultText {

QString count(qint64 value)
{
    if (value < 10000)
        return QString::number(value);
    QString text = QString::number(double(value) / 10000.0, 'f', 1);
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    return text + QStringLiteral("万");
}

namespace {

// The text lower-cased one character at a time, with the position in the text of each unit it holds.
struct Lowered final {
    QString text;
    QList<qsizetype> origin;
};

Lowered lowered(const QString &text)
{
    Lowered out;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype width = (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        const QString lowerChar = text.mid(i, width).toLower();
        out.text += lowerChar;
        for (qsizetype k = 0; k < lowerChar.size(); ++k)
            out.origin.append(i);
        i += width;
    }
    return out;
}

// The end in the text of the unit before `end` of the lowered text: the end of the character it came from.
qsizetype endInText(const Lowered &low, const QString &text, qsizetype end)
{
    if (end >= low.text.size())
        return text.size();
    // The character the unit at `end` starts belongs to the next stretch when it starts a new character.
    const qsizetype next = low.origin.at(end);
    if (next > low.origin.at(end - 1))
        return next;
    // The match ends inside one character's lower-cased form: take the whole character.
    qsizetype k = end;
    while (k < low.text.size() && low.origin.at(k) == next)
        ++k;
    return k < low.text.size() ? low.origin.at(k) : text.size();
}

} // namespace

QList<Stretch> highlights(const QString &text, const QString &keyword)
{
    QList<Stretch> stretches;
    const QString needle = keyword.toLower();
    if (needle.isEmpty() || text.isEmpty())
        return stretches;
    const Lowered low = lowered(text);
    qsizetype from = 0;
    qsizetype shownUpTo = 0;
    while (true) {
        const qsizetype at = low.text.indexOf(needle, from);
        if (at < 0)
            break;
        from = at + needle.size();
        const qsizetype start = std::max(low.origin.at(at), shownUpTo);
        const qsizetype end = endInText(low, text, from);
        if (end > start) {
            stretches.append(Stretch { start, end - start });
            shownUpTo = end;
        }
    }
    return stretches;
}

} // namespace searchResultText
