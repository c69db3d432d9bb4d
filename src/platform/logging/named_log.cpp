/*
 * Writes named one-line log entries through Qt logging categories. Each accessor returns one
 * shared NamedLog that holds only its category function. event() builds its text with
 * formatEvent() and passes it to line(), which escapes control characters, hands the result to
 * LogRecorder and, if info output is enabled, to Qt's logging. No raw line break gets through, so
 * one call gives one line.
 */
#include "platform/logging/named_log.h"

#include "platform/logging/log_recorder.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcStartup, "nuvo.startup")
Q_LOGGING_CATEGORY(lcAuthRecovery, "auth.recovery")
Q_LOGGING_CATEGORY(lcImRecovery, "im.recovery")
Q_LOGGING_CATEGORY(lcIm, "NUVO.IM")
Q_LOGGING_CATEGORY(lcNetwork, "NUVO.Network")
Q_LOGGING_CATEGORY(lcChatReadCache, "chat.read_cache")
Q_LOGGING_CATEGORY(lcImConversations, "im.conversations")
Q_LOGGING_CATEGORY(lcImC2cGuard, "im.c2c_guard")
Q_LOGGING_CATEGORY(lcImPreferenceSync, "im.preference_sync")

constexpr int kRedactedMinimumLength = 16;
constexpr int kRedactedVisibleTail = 4;

// C0 and C1 controls, DEL and the Unicode line and paragraph separators: each can end or garble a
// line in some log viewer.
bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029;
}

void appendEscaped(QString &out, QChar c)
{
    switch (c.unicode()) {
    case u'\n':
        out += QLatin1String("\\n");
        break;
    case u'\r':
        out += QLatin1String("\\r");
        break;
    case u'\t':
        out += QLatin1String("\\t");
        break;
    default:
        out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
}

bool needsQuotes(const QString &value)
{
    // Written as key="" so that an empty value stands out from the pair after it.
    if (value.isEmpty())
        return true;
    for (const QChar c : value) {
        // A backslash alone does not call for quotes: C:\tmp goes out bare, while inside quotes it
        // is doubled.
        if (c.isSpace() || c == u'=' || c == u'"' || isControl(c))
            return true;
    }
    return false;
}

// Escapes the quote and the backslash, so a quote in the value cannot be taken for the closing
// one: a"b becomes "a\"b".
QString quoted(const QString &value)
{
    QString out;
    out.reserve(value.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : value) {
        if (c == u'"' || c == u'\\') {
            out += QLatin1Char('\\');
            out += c;
        } else if (isControl(c)) {
            appendEscaped(out, c);
        } else {
            out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

} // namespace

NamedLog::NamedLog(CategoryFunction category)
    : m_category(category)
{
}

const NamedLog &NamedLog::startup()
{
    static const NamedLog log(&lcStartup);
    return log;
}

const NamedLog &NamedLog::authRecovery()
{
    static const NamedLog log(&lcAuthRecovery);
    return log;
}

const NamedLog &NamedLog::imRecovery()
{
    static const NamedLog log(&lcImRecovery);
    return log;
}

const NamedLog &NamedLog::im()
{
    static const NamedLog log(&lcIm);
    return log;
}

const NamedLog &NamedLog::network()
{
    static const NamedLog log(&lcNetwork);
    return log;
}

const NamedLog &NamedLog::chatReadCache()
{
    static const NamedLog log(&lcChatReadCache);
    return log;
}

const NamedLog &NamedLog::imConversations()
{
    static const NamedLog log(&lcImConversations);
    return log;
}

const NamedLog &NamedLog::imC2cGuard()
{
    static const NamedLog log(&lcImC2cGuard);
    return log;
}

const NamedLog &NamedLog::imPreferenceSync()
{
    static const NamedLog log(&lcImPreferenceSync);
    return log;
}

QString NamedLog::name() const
{
    return QString::fromLatin1(category().categoryName());
}

void NamedLog::line(const QString &text) const
{
    const QString escaped = escapeLine(text);
    // Recorded before the enabled check, so recorders also get the lines of disabled categories.
    LogRecorder::record(name(), escaped);
    // Without noquote(), QDebug would put the text in quotes and escape its backslashes again.
    if (category().isInfoEnabled())
        QMessageLogger(nullptr, 0, nullptr, category().categoryName()).info().noquote() << escaped;
}

void NamedLog::event(const QString &name, std::initializer_list<std::pair<QString, QString>> fields) const
{
    // The text is already escaped; the second pass in line() changes nothing, since escapeLine()
    // leaves backslashes alone.
    line(formatEvent(name, fields));
}

QString NamedLog::escapeLine(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (isControl(c))
            appendEscaped(out, c);
        else
            out += c;
    }
    return out;
}

// Fields keep the order given: "retry" with count 3 and reason "timed out" gives retry count=3
// reason="timed out".
QString NamedLog::formatEvent(const QString &name, std::initializer_list<std::pair<QString, QString>> fields)
{
    QString out = name;
    for (const auto &[key, value] : fields) {
        out += QLatin1Char(' ');
        out += key;
        out += QLatin1Char('=');
        out += needsQuotes(value) ? quoted(value) : value;
    }
    // Names and keys are the caller's constants, but must not break the line either.
    return escapeLine(out);
}

QString NamedLog::redacted(const QString &secret)
{
    // The fixed "***" does not tell the length either. With 16 characters, 12 stay hidden and 4
    // show; with 15, none show.
    if (secret.size() < kRedactedMinimumLength)
        return QStringLiteral("***");
    return QStringLiteral("***") + secret.right(kRedactedVisibleTail);
}
