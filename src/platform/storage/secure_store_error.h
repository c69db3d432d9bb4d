#pragma once

#include <QString>

#include <stdexcept>

// A secure-store operation failed. The message names the operation and key, never a value.
class SecureStoreError final : public std::runtime_error {
public:
    enum class Kind {
        Unavailable, // no credential service is running or supported here
        Denied, // the user or the system refused access
        Other, // anything else the service reported
    };

    SecureStoreError(Kind kind, const QString &message);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] QString message() const { return QString::fromStdString(what()); }

private:
    Kind m_kind;
};
