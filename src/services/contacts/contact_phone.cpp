/*
 * Normalises, masks and hides mainland mobile numbers. Masking and name display both rely on
 * normalizeContactPhone to decide what counts as a number.
 */
#include "services/contacts/contact_phone.h"

#include "utils/text.h"

#include <QRegularExpression>

std::optional<QString> normalizeContactPhone(const QString &raw)
{
    QString text;
    for (const QChar c : Text::trim(raw)) {
        if (c.isSpace() || c == u'-' || c == u'(' || c == u')')
            continue;
        text.append(c);
    }
    // Must come before the bare-number test: "0086 138-0000-0000" is "008613800000000" by now and
    // becomes "+8613800000000".
    if (text.startsWith(QStringLiteral("00")))
        text = QStringLiteral("+") + text.mid(2);
    // Looser than the final check on purpose of order only: "12000000000" gains "+86" here and is
    // then refused, because its second digit is not 3 to 9.
    static const QRegularExpression bare(QRegularExpression::anchoredPattern(QStringLiteral("1[0-9]{10}")));
    if (bare.match(text).hasMatch())
        text.prepend(QStringLiteral("+86"));
    static const QRegularExpression mobile(QRegularExpression::anchoredPattern(QStringLiteral("\\+861[3-9][0-9]{9}")));
    if (!mobile.match(text).hasMatch())
        return std::nullopt;
    return text;
}

QString maskContactPhone(const QString &raw)
{
    const std::optional<QString> phone = normalizeContactPhone(raw);
    if (!phone)
        return QStringLiteral("号码已隐藏");
    // Skips "+86", so "+8613800000000" shows as "138****0000".
    const QString digits = phone->mid(3);
    return digits.left(3) + QStringLiteral("****") + digits.right(4);
}

QString contactDisplayName(const QString &rawName)
{
    const QString name = Text::trim(rawName);
    if (normalizeContactPhone(name))
        return QString();
    // Finds numbers inside longer text, split by blanks or hyphens: "Li 138-0000-0000 home"
    // becomes "Li 138****0000 home".
    static const QRegularExpression embedded(QStringLiteral("(?:\\+86[\\s-]*)?1[3-9][0-9](?:[\\s-]*[0-9]{4}){2}"));
    QString shown;
    qsizetype from = 0;
    for (auto it = embedded.globalMatch(name); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        shown += name.mid(from, match.capturedStart() - from) + maskContactPhone(match.captured());
        from = match.capturedEnd();
    }
    return shown + name.mid(from);
}
