#pragma once

#include "utils/client_error.h"

#include <gtest/gtest.h>

#include <QString>

#include <exception>
#include <optional>
#include <utility>

namespace testsupport {

// The message of the client error `action` throws when it is of `domain` (and `kind`, when given); else a text
// saying what happened instead, so that comparing it with the expected message fails with the reason.
template<typename F>
QString clientFailureOf(ClientError::Domain domain, std::optional<ClientError::Kind> kind, F &&action)
{
    try {
        action();
    } catch (const ClientError &error) {
        if (error.domain() == domain && (!kind || error.kind() == *kind))
            return error.message();
        return QStringLiteral("client error of another domain or kind: ") + error.message();
    } catch (const std::exception &error) {
        return QStringLiteral("other failure: ") + QString::fromUtf8(error.what());
    }
    return QStringLiteral("no failure");
}

// The text of the refused-argument client error `action` throws ("Invalid argument (<name>): <reason>"), else a
// text saying what happened instead.
template<typename F> QString refusedArgumentOf(F &&action)
{
    return clientFailureOf(ClientError::Domain::Argument, ClientError::Kind::Format, std::forward<F>(action));
}

// Whether `action` throws a client error of `domain` (and `kind`, when given).
template<typename F>
::testing::AssertionResult throwsClientError(
    ClientError::Domain domain, std::optional<ClientError::Kind> kind, F &&action)
{
    try {
        action();
    } catch (const ClientError &error) {
        if (error.domain() == domain && (!kind || error.kind() == *kind))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "client error of another domain or kind: " << error.what();
    } catch (const std::exception &error) {
        return ::testing::AssertionFailure() << "other failure: " << error.what();
    }
    return ::testing::AssertionFailure() << "no failure";
}

} // namespace testsupport
