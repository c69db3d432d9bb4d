/*
 * Checks the named logs: their Qt categories, the escaping that keeps an entry on one line, the
 * format of events and the shortening of secrets. A line goes two ways, to Qt's message handler
 * and to each living LogRecorder, and the tests watch both. The Qt side is caught by a handler
 * that is installed for a scope and writes into a global list. The recorders register themselves
 * while they live, so their scope decides what they see.
 */
#include "platform/logging/log_recorder.h"
#include "platform/logging/named_log.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

namespace {

struct Message {
    QString category;
    QString text;
};

// Global because Qt takes a plain function as message handler, with no place for a pointer to the
// test's own data.
QList<Message> g_messages;

void captureMessage(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    // The category arrives as a bare C string, so it is copied into a QString that can outlive the
    // call.
    g_messages.append(Message { QString::fromLatin1(context.category), text });
}

// Routes Qt's messages into g_messages while it lives.
class MessageCapture {
public:
    MessageCapture()
    {
        // Clears what an earlier test left, since the list outlives each capture.
        g_messages.clear();
        m_previous = qInstallMessageHandler(captureMessage);
    }
    // Puts back the handler found at construction, so captures have to end in the reverse order of
    // their start.
    ~MessageCapture() { qInstallMessageHandler(m_previous); }

private:
    QtMessageHandler m_previous = nullptr;
};

TEST(NamedLogTest, EachLogIsItsOwnCategory)
{
    // The names are compared exactly, case included, because filter rules and recorder lookups use
    // the same spelling.
    const std::pair<const NamedLog *, const char *> logs[] = {
        { &NamedLog::startup(), "nuvo.startup" },
        { &NamedLog::authRecovery(), "auth.recovery" },
        { &NamedLog::imRecovery(), "im.recovery" },
        { &NamedLog::im(), "NUVO.IM" },
        { &NamedLog::network(), "NUVO.Network" },
    };
    MessageCapture capture;
    for (const auto &[log, name] : logs) {
        SCOPED_TRACE(name);
        EXPECT_EQ(log->name(), QString::fromLatin1(name));
        log->line(QStringLiteral("hello"));
        ASSERT_FALSE(g_messages.isEmpty());
        EXPECT_EQ(g_messages.last().category, QString::fromLatin1(name));
        EXPECT_EQ(g_messages.last().text, QStringLiteral("hello"));
    }
}

TEST(NamedLogTest, LineStaysOneLine)
{
    // Control characters and Unicode line breaks become visible escapes, but backslashes and
    // quotes stay as they are. A real line break and a typed backslash with an n therefore look
    // the same in the output.
    const std::pair<QString, QString> rows[] = {
        { QStringLiteral("plain text 中文"), QStringLiteral("plain text 中文") },
        { QStringLiteral("a\nb"), QStringLiteral("a\\nb") },
        { QStringLiteral("a\r\nb"), QStringLiteral("a\\r\\nb") },
        { QStringLiteral("tab\there"), QStringLiteral("tab\\there") },
        { QStringLiteral("nul") + QChar(0) + QStringLiteral("x"), QStringLiteral("nul\\u0000x") },
        { QStringLiteral("esc\x1b[31m"), QStringLiteral("esc\\u001b[31m") },
        { QStringLiteral("nel\u0085 ls\u2028 ps\u2029"), QStringLiteral("nel\\u0085 ls\\u2028 ps\\u2029") },
        { QStringLiteral("back\\slash \"q\""), QStringLiteral("back\\slash \"q\"") },
    };
    LogRecorder recorder;
    MessageCapture capture;
    for (const auto &[input, expected] : rows) {
        SCOPED_TRACE(input.toStdString());
        NamedLog::startup().line(input);
        // The recorder must hold the escaped text, not the raw input, so that it agrees with what
        // Qt receives.
        EXPECT_EQ(recorder.lines(QStringLiteral("nuvo.startup")).last(), expected);
        EXPECT_EQ(g_messages.last().text, expected);
    }
}

TEST(NamedLogTest, EventQuotesValuesThatWouldBreakTheFormat)
{
    struct Row {
        QString value;
        QString written;
    };
    const Row rows[] = {
        { QStringLiteral("ok"), QStringLiteral("ok") },
        { QStringLiteral("401"), QStringLiteral("401") },
        { QStringLiteral("账号已切换"), QStringLiteral("账号已切换") },
        { QStringLiteral("a\\b"), QStringLiteral("a\\b") },
        { QString(), QStringLiteral("\"\"") },
        { QStringLiteral("two words"), QStringLiteral("\"two words\"") },
        { QStringLiteral("全角\u3000空格"), QStringLiteral("\"全角\u3000空格\"") },
        { QStringLiteral("k=v"), QStringLiteral("\"k=v\"") },
        { QStringLiteral("say \"hi\""), QStringLiteral("\"say \\\"hi\\\"\"") },
        { QStringLiteral("a \\ b"), QStringLiteral("\"a \\\\ b\"") },
        { QStringLiteral("line1\nline2"), QStringLiteral("\"line1\\nline2\"") },
        { QStringLiteral("bell\x07"), QStringLiteral("\"bell\\u0007\"") },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.value.toStdString());
        EXPECT_EQ(NamedLog::formatEvent(QStringLiteral("refresh"), { { QStringLiteral("reason"), row.value } }),
            QString(QStringLiteral("refresh reason=") + row.written));
    }
    // With no fields the event name stands alone, without a trailing space.
    EXPECT_EQ(NamedLog::formatEvent(QStringLiteral("start"), {}), QStringLiteral("start"));
    // Event names and keys are escaped like a line but not put in quotes.
    EXPECT_EQ(NamedLog::formatEvent(QStringLiteral("bad\nname"), { { QStringLiteral("k\r"), QStringLiteral("v") } }),
        QStringLiteral("bad\\nname k\\r=v"));

    LogRecorder recorder;
    NamedLog::authRecovery().event(QStringLiteral("refresh_failed"),
        { { QStringLiteral("status"), QStringLiteral("401") },
            { QStringLiteral("message"), QStringLiteral("登录 已过期") } });
    // Of the two values only the message is quoted, because of the space inside it.
    EXPECT_EQ(recorder.lines(QStringLiteral("auth.recovery")),
        QStringList { QStringLiteral("refresh_failed status=401 message=\"登录 已过期\"") });
}

TEST(NamedLogTest, RecorderCapturesPerLogInOrderWhileItLives)
{
    // Logged before any recorder exists, so no recorder may return it later.
    NamedLog::im().line(QStringLiteral("before"));
    auto outer = std::make_unique<LogRecorder>();
    NamedLog::im().line(QStringLiteral("one"));
    NamedLog::network().line(QStringLiteral("two"));
    {
        LogRecorder inner;
        NamedLog::im().line(QStringLiteral("three"));
        // The inner recorder sees only what was logged since it began, while the outer one goes on
        // recording the same entry.
        EXPECT_EQ(
            inner.entries(), QList<LogRecorder::Entry>({ { QStringLiteral("NUVO.IM"), QStringLiteral("three") } }));
    }
    // Captured even when the category's output is switched off.
    QLoggingCategory::setFilterRules(QStringLiteral("NUVO.IM.info=false"));
    NamedLog::im().line(QStringLiteral("four"));
    // Filter rules are global to the process, so they are cleared again before other tests log.
    QLoggingCategory::setFilterRules(QString());

    EXPECT_EQ(outer->lines(QStringLiteral("NUVO.IM")), QStringList({ "one", "three", "four" }));
    EXPECT_EQ(outer->lines(QStringLiteral("NUVO.Network")), QStringList({ "two" }));
    // The entries one to four from both logs; "before" is not among them.
    EXPECT_EQ(outer->entries().size(), 4);
    // Ends the first recorder before the next one starts, so "later" has to begin empty.
    outer.reset();
    LogRecorder later;
    NamedLog::im().line(QStringLiteral("after"));
    EXPECT_EQ(later.lines(QStringLiteral("NUVO.IM")), QStringList({ "after" }));
}

TEST(NamedLogTest, RedactedKeepsAtMostTheTailOfLongSecrets)
{
    EXPECT_EQ(NamedLog::redacted(QString()), QStringLiteral("***"));
    EXPECT_EQ(NamedLog::redacted(QStringLiteral("123456")), QStringLiteral("***"));
    // Fifteen characters are still too few to show any part of the secret.
    EXPECT_EQ(NamedLog::redacted(QStringLiteral("abcdefghijklmno")), QStringLiteral("***"));
    // This token has 33 characters and keeps its last four. The stars are a fixed three, so they
    // do not give away its length.
    EXPECT_EQ(NamedLog::redacted(QStringLiteral("eyJhbGciOiJIUzI1NiJ9.payload.sig9")), QStringLiteral("***sig9"));
}

} // namespace
