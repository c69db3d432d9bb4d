#pragma once

#include <QString>

#include <stdexcept>

// A failed outside-account authorization; callers show the Chinese message unchanged.
class ThirdPartyAuthException final : public std::runtime_error {
public:
    explicit ThirdPartyAuthException(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }

    [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }
};
