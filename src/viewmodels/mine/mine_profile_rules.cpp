/*
 * Pure helpers that check profile input and turn raw profile values into display text or upload
 * metadata. They hold no state and do not call one another, so they can be used in any order.
 * Absent or unknown input mostly falls through to a fixed fallback instead of failing; only the
 * birthday parser reports that it found nothing.
 */
#include "viewmodels/mine/mine_profile_rules.h"

#include "api/mine/mine_profile_fields.h"
#include "utils/text.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace MineProfileRules {

bool validPassword(const QString &text)
{
    if (text.size() < 8 || text.size() > 64)
        return false;
    bool letter = false;
    bool digit = false;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // Compares code units against ASCII ranges, so "é" or a full-width digit is allowed in the
        // text but meets neither requirement.
        letter = letter || (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
        digit = digit || (unit >= u'0' && unit <= u'9');
    }
    return letter && digit;
}

QString maskPhone(const std::optional<QString> &phone)
{
    const QString trimmed = Text::trim(phone.value_or(QString()));
    if (trimmed.isEmpty())
        return QStringLiteral("--");
    if (trimmed.contains(u'*'))
        return trimmed;
    QString digits;
    for (const QChar c : trimmed) {
        if (c.unicode() >= u'0' && c.unicode() <= u'9')
            digits.append(c);
    }
    if (digits.size() <= 6)
        return trimmed;
    // Keeping the last 11 digits drops a country prefix: "+86 138 1234 5678" yields 8613812345678,
    // is cut to 13812345678 and shows as 138****5678.
    if (digits.size() > 11)
        digits = digits.right(11);
    return digits.left(3) + QStringLiteral("****") + digits.right(4);
}

QString creatorLevelLabel(const std::optional<QString> &level)
{
    // The anchored pattern must cover the whole text, so " LV3 " becomes "lv3" and gives "Lv.3",
    // while "lv10" gets the fallback. Being static, it is compiled once.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("lv([1-4])")));
    const QRegularExpressionMatch match = pattern.match(Text::trim(level.value_or(QString())).toLower());
    return match.hasMatch() ? QStringLiteral("Lv.") + match.captured(1) : QStringLiteral("暂未设置");
}

QString dateValue(const QDate &date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

std::optional<QDate> parseBirthday(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString value = Text::trim(*text);
    QDate date = QDate::fromString(value, Qt::ISODate);
    if (!date.isValid()) {
        const QDateTime moment = QDateTime::fromString(value, Qt::ISODateWithMs);
        // The date is taken in the moment's own offset, not the device's zone, so the birthday
        // does not shift by a day with the user's location.
        if (moment.isValid())
            date = moment.timeSpec() == Qt::UTC ? moment.toUTC().date() : moment.date();
    }
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// The upper bound comes before the lower one, and both have the same type, so swapped arguments
// still compile.
QDate clampDate(const QDate &value, const QDate &maximum, const QDate &minimum)
{
    if (value < minimum)
        return minimum;
    if (value > maximum)
        return maximum;
    return value;
}

QDate earliestBirthday()
{
    return QDate(1900, 1, 1);
}

QString imageMimeType(const QString &fileName)
{
    const QString lower = fileName.toLower();
    if (lower.endsWith(QLatin1String(".png")))
        return QStringLiteral("image/png");
    if (lower.endsWith(QLatin1String(".webp")))
        return QStringLiteral("image/webp");
    return QStringLiteral("image/jpeg");
}

QString avatarFileName(const QString &fileName, const QString &mimeType)
{
    const QString trimmed = Text::trim(fileName);
    if (!trimmed.isEmpty())
        return trimmed;
    // The type decides only when no name is given, and it must match in full apart from case.
    const QString type = mimeType.toLower();
    if (type == QLatin1String("image/png"))
        return QStringLiteral("avatar.png");
    if (type == QLatin1String("image/webp"))
        return QStringLiteral("avatar.webp");
    return QStringLiteral("avatar.jpg");
}

QString personalTags(const QList<MineInterest> &interests)
{
    QStringList names;
    // The set answers the duplicate check while the list keeps the order of first appearance: "b",
    // " a", "b" gives "b | a".
    QSet<QString> seen;
    for (const MineInterest &interest : interests) {
        const QString name = Text::trim(interest.name);
        if (name.isEmpty() || seen.contains(name))
            continue;
        seen.insert(name);
        names.append(name);
    }
    return names.isEmpty() ? QStringLiteral("暂未设置") : names.join(QStringLiteral(" | "));
}

QString genderLabel(const QString &code)
{
    if (code == QLatin1String("female"))
        return QStringLiteral("女");
    if (code == QLatin1String("male"))
        return QStringLiteral("男");
    return QStringLiteral("不公开");
}

QString baseFileName(const QString &path)
{
    // lastIndexOf gives -1 for a separator that does not occur, so the larger index is the last
    // separator of either kind, and a negative result means the path is already a bare name.
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return cut < 0 ? path : path.mid(cut + 1);
}

} // namespace MineProfileRules
