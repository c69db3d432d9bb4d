#pragma once

#include "platform/storage/secure_store.h"
#include "utils/client_error.h"

#include <QList>
#include <QMap>

#include <chrono>
#include <memory>

// Test double of the credential store. Like the real one it always completes later, from the event
// loop (after the latency, 0 ms by default), and applies a change only when it completes. Failures
// can be injected per operation, optionally for one key only; every call is logged in call order.
class Clock;

class InMemorySecureStore final : public SecureStore {
public:
    enum class Operation { Read, Write, Remove };

    struct Call {
        Operation operation;
        QString key;
        QString value; // written value; empty for reads and removals
        bool operator==(const Call &) const = default;
    };

    InMemorySecureStore();
    ~InMemorySecureStore() override;

    [[nodiscard]] QCoro::Task<std::optional<QString>> read(QString key) override;
    [[nodiscard]] QCoro::Task<void> write(QString key, QString value) override;
    [[nodiscard]] QCoro::Task<void> remove(QString key) override;

    // Calls of `operation` (only those for `key` when given) fail with `kind` until reset with none.
    // A rule for one key takes precedence over the rule for all keys.
    void setFailure(
        Operation operation, std::optional<ClientError::Kind> kind, std::optional<QString> key = std::nullopt);
    // Every call waits this long before it ends: on clock when given (which must outlive the calls), else in real
    // time.
    void setLatency(std::chrono::milliseconds latency, Clock *clock = nullptr);

    // Seeds or inspects the stored values directly, without logging a call.
    void setValue(const QString &key, const QString &value);
    [[nodiscard]] std::optional<QString> value(const QString &key) const;
    [[nodiscard]] QMap<QString, QString> values() const;

    [[nodiscard]] QList<Call> calls() const;
    // Calls started and not yet completed (waiting out the latency).
    [[nodiscard]] int runningCount() const;
    [[nodiscard]] int callCount(Operation operation) const;
    void clearCalls();

private:
    struct State;

    // Shared with running operations so a double destroyed mid-call leaves nothing dangling.
    std::shared_ptr<State> m_state;
};
