#pragma once

#include "support/platform_harness.h"

#include <QHash>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <vector>

namespace servertest {

// One call of a table of cases: what it is, the request, and the business code it is answered with (and the
// message, when one is given).
struct CompanionCase {
    const char *what;
    QByteArray method;
    QString path;
    Json body;
    qint64 userId;
    qint64 code;
    const char *message = nullptr;
};

// Calls of the sample users to the companion service under "/api/v1/companion", one session per user.
class CompanionCalls final {
public:
    explicit CompanionCalls(PlatformHarness &harness)
        : m_harness(harness)
    {
    }

    Answer get(const QString &path, qint64 userId = 10001)
    {
        return m_harness.call("GET", QStringLiteral("/api/v1/companion") + path, nullptr, token(userId));
    }
    // A write with the "Idempotency-Key" the client sends (a fresh one unless given).
    Answer send(const QByteArray &method, const QString &path, const Json &body, qint64 userId = 10001, QString key = {})
    {
        if (key.isEmpty())
            key = QStringLiteral("key-%1").arg(++m_keys);
        return m_harness.call(method, QStringLiteral("/api/v1/companion") + path, body, token(userId),
            {{QByteArrayLiteral("Idempotency-Key"), key.toUtf8()}});
    }
    Answer post(const QString &path, const Json &body, qint64 userId = 10001, const QString &key = {})
    {
        return send("POST", path, body, userId, key);
    }
    Json account(qint64 userId = 10001) { return get(QStringLiteral("/benefits/account"), userId).data(); }

    // Sends each case in order and checks its answer.
    void expectAnswers(const std::vector<CompanionCase> &cases)
    {
        for (const CompanionCase &item : cases) {
            SCOPED_TRACE(item.what);
            const Answer answer = item.method == "GET" ? get(item.path, item.userId) : send(item.method, item.path, item.body, item.userId);
            EXPECT_EQ(answer.code(), item.code) << answer.body.toStdString();
            if (item.message)
                EXPECT_EQ(json::text(answer.envelope.value("message", std::string())), QString::fromUtf8(item.message));
        }
    }

    // Every item of a list, page after page by its cursor (path may carry a query of its own).
    std::vector<Json> all(const QString &path, qint64 userId = 10001, int limit = 0, int *pages = nullptr)
    {
        std::vector<Json> items;
        QString cursor;
        int count = 0;
        do {
            QUrlQuery query;
            if (limit > 0)
                query.addQueryItem(QStringLiteral("limit"), QString::number(limit));
            if (!cursor.isEmpty())
                query.addQueryItem(QStringLiteral("cursor"), cursor);
            const QString separator = path.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?");
            const Json page = get(query.isEmpty() ? path : path + separator + query.toString(QUrl::FullyEncoded), userId).data();
            if (!page.contains("items") || ++count > 1000)
                break;
            for (const Json &item : page["items"])
                items.push_back(item);
            cursor = page["next_cursor"].is_string() ? json::text(page["next_cursor"].get<std::string>()) : QString();
        } while (!cursor.isEmpty());
        if (pages)
            *pages = count;
        return items;
    }
    // The first item of a list.
    Json first(const QString &path, qint64 userId = 10001) { return get(path, userId).data()["items"][0]; }

    QString token(qint64 userId)
    {
        if (!m_tokens.contains(userId))
            m_tokens.insert(userId, m_harness.tokenFor(userId));
        return m_tokens.value(userId);
    }

private:
    PlatformHarness &m_harness;
    QHash<qint64, QString> m_tokens;
    int m_keys = 0;
};

} // namespace servertest
