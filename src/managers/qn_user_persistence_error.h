#pragma once

#include <QString>

#include <stdexcept>

// The preferences refused to keep or drop a cached user record. The in-memory record is unaffected.
class QNUserPersistenceError final : public std::runtime_error {
public:
    explicit QNUserPersistenceError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};
