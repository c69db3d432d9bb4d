#pragma once

#include <QString>

#include <stdexcept>

// A failure of the platform share bridge; message() is shown to the user unchanged.
class ShareSystemException final : public std::runtime_error {
public:
    explicit ShareSystemException(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }

    [[nodiscard]] const QString &message() const { return m_message; }

private:
    QString m_message;
};
