#pragma once

#include "platform/capture/group_capture_persistence.h"

#include <QStringList>

#include <stdexcept>

// Test double of the host's capture journal: one text in memory, each operation logged ("read", "write",
// "clear") and each failing on request.
class MemoryGroupCapturePersistence final : public GroupCapturePersistence {
public:
    QCoro::Task<std::optional<QString>> read() override
    {
        calls.append(QStringLiteral("read"));
        if (failRead)
            throw std::runtime_error("journal read failed");
        co_return text;
    }
    QCoro::Task<void> write(QString value) override
    {
        calls.append(QStringLiteral("write"));
        if (failWrite)
            throw std::runtime_error("journal write failed");
        text = std::move(value);
        co_return;
    }
    QCoro::Task<void> clear() override
    {
        calls.append(QStringLiteral("clear"));
        if (failClear)
            throw std::runtime_error("journal clear failed");
        text.reset();
        co_return;
    }

    std::optional<QString> text;
    QStringList calls;
    bool failRead = false;
    bool failWrite = false;
    bool failClear = false;
};
