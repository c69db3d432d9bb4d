#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

// Where drafts are kept, one text per storage key. Keys are validated by the backend.
class PostDraftBackend {
public:
    virtual ~PostDraftBackend() = default;

    // None when nothing is stored under the key.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Replaces what was stored, all or nothing.
    [[nodiscard]] virtual QCoro::Task<void> write(QString key, QString text) = 0;
    // Nothing when nothing is stored.
    [[nodiscard]] virtual QCoro::Task<void> remove(QString key) = 0;
    // The keys stored now, in no particular order.
    [[nodiscard]] virtual QCoro::Task<QStringList> keys() = 0;

protected:
    PostDraftBackend() = default;
};
