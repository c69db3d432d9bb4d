#pragma once

#include <QString>

#include <stdexcept>

// An onboarding step that cannot go on (no user, another account, missing avatar, storage refused). The Chinese
// message is shown to the user as it is.
class OnboardingStateError final : public std::runtime_error {
public:
    explicit OnboardingStateError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }

    [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }
};
