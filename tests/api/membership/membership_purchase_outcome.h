#pragma once

#include "api/client/api_exception.h"
#include "utils/client_error.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <functional>

namespace membershippurchasetest {

// "" when accepted, "reply" for the reply error, else the message of the argument error.
inline QString purchaseDecodeOutcome(const std::function<void()> &decode)
{
    try {
        decode();
        return {};
    } catch (const ApiException &error) {
        return error.type() == ApiExceptionType::invalidResponse && error.message() == u"会员支付数据暂时无法读取，请重试"
            ? QStringLiteral("reply")
            : QStringLiteral("other api error: ") + error.message();
    } catch (const ClientError &error) {
        return error.domain() == ClientError::Domain::Membership ? error.message() : QStringLiteral("other domain");
    }
}

// `expected` is "" (accepted), "reply", or some words of the argument error's message.
inline void expectPurchaseOutcome(const QString &outcome, const char *expected)
{
    if (QByteArray(expected).isEmpty() || QByteArray(expected) == "reply")
        EXPECT_EQ(outcome, QString::fromUtf8(expected));
    else
        EXPECT_TRUE(outcome.contains(QString::fromUtf8(expected))) << outcome.toStdString();
}

} // namespace membershippurchasetest
