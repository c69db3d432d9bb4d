#pragma once

#include <QString>

#include <stdexcept>

// A sign-in request refused before anything was sent (no agreement ticked, no consent given). The English
// message is for programmers and tests; the pages check the agreement themselves and never show it.
class AuthStateError final : public std::runtime_error {
public:
    explicit AuthStateError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }

    [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }
};
