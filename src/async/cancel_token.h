#pragma once

#include <QObject>
#include <QString>

#include <memory>

// Cancels long work (HTTP requests, loads). Shared by the party that cancels and the work that
// watches it; cancelling twice is harmless and the first reason is kept.
class CancelToken final : public QObject {
    Q_OBJECT

public:
    explicit CancelToken(QObject *parent = nullptr);

    [[nodiscard]] static std::shared_ptr<CancelToken> create();

    void cancel(const QString &reason = QString());
    [[nodiscard]] bool isCancelled() const { return m_cancelled; }
    [[nodiscard]] QString reason() const { return m_reason; }
    // For long work between its awaits: throws CancelledError with the reason once cancelled.
    void throwIfCancelled() const;

Q_SIGNALS:
    void cancelled(const QString &reason);

private:
    bool m_cancelled = false;
    QString m_reason;
};

using CancelTokenPtr = std::shared_ptr<CancelToken>;
