#pragma once

#include <QString>

#include <stdexcept>

// A caller passed a value that a function refuses; carries the argument's name and the rejected
// value so the caller can log or test them. message() is the user-facing Chinese text.
class InvalidArgumentError final : public std::invalid_argument {
public:
    InvalidArgumentError(QString name, QString value, QString message);

    [[nodiscard]] const QString &name() const { return m_name; }
    [[nodiscard]] const QString &value() const { return m_value; }
    [[nodiscard]] const QString &message() const { return m_message; }

private:
    QString m_name;
    QString m_value;
    QString m_message;
};
