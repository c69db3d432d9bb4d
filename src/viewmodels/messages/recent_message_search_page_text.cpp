#include "viewmodels/messages/recent_message_search_page_text.h"

#include "models/im/im_message.h"
#include "utils/text.h"

namespace RecentMessageSearchText {

QString time(Instant sentAt, const QDateTime &now)
{
    const QDateTime sent = sentAt.toLocalDateTime();
    const qint64 days = sent.date().daysTo(now.toLocalTime().date());
    const QString clock = sent.toString(QStringLiteral("HH:mm"));
    if (days == 0)
        return clock;
    if (days == 1)
        return QStringLiteral("昨天 ") + clock;
    if (days == 2)
        return QStringLiteral("前天 ") + clock;
    return sent.toString(QStringLiteral("MM-dd HH:mm"));
}

QString preview(const ImMessage &message)
{
    switch (message.kind) {
    case ImMessageKind::File:
        return message.file && !message.file->name.isEmpty() ? message.file->name : QStringLiteral("文件");
    case ImMessageKind::Image:
        return QStringLiteral("图片消息");
    case ImMessageKind::Voice:
        return QStringLiteral("语音消息");
    default:
        return message.text;
    }
}

QString searchableText(const ImMessage &message)
{
    if (message.file && !Text::isBlank(message.file->name))
        return message.text + QLatin1Char(' ') + message.file->name;
    return message.text;
}

QString keyword(const QString &typed)
{
    return Text::trim(typed).toLower();
}

QList<RecentMessageSearchMatch> matches(const QString &text, const QString &keyword)
{
    QList<RecentMessageSearchMatch> found;
    if (keyword.isEmpty())
        return found;
    // Lower-cased one code point at a time, remembering where each letter starts in the shown text: offsets inside
    // a letter that grew (or shrank) have no place in the shown text.
    QString lowered;
    QList<qsizetype> shownAt; // per lowered code unit: its shown offset at a letter's start, else -1
    lowered.reserve(text.size());
    shownAt.reserve(text.size() + 1);
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype step = (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        const QString lowerLetter = text.mid(i, step).toLower();
        for (qsizetype k = 0; k < lowerLetter.size(); ++k)
            shownAt.append(k == 0 ? i : -1);
        lowered += lowerLetter;
        i += step;
    }
    shownAt.append(text.size());
    qsizetype from = 0;
    while (from < lowered.size()) {
        const qsizetype at = lowered.indexOf(keyword, from);
        if (at < 0)
            break;
        const qsizetype end = at + keyword.size();
        const qsizetype shownStart = shownAt.value(at, -1);
        const qsizetype shownEnd = shownAt.value(end, -1);
        // A match that starts or ends inside a changed letter, or would reach past the shown text: plain text.
        if (shownStart < 0 || shownEnd < 0 || shownEnd <= shownStart || shownEnd > text.size())
            return {};
        found.append(RecentMessageSearchMatch { shownStart, shownEnd - shownStart });
        from = end;
    }
    return found;
}

} // namespace RecentMessageSearchText
