#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// What the offline status views need of the primary page cache, so the views stay apart from its storage.
// The shell hands in the instance its provider yields (an adapter over PrimaryPageCache); a view without one
// behaves as with the cache switched off.
class OfflineStatusSource : public QObject {
    Q_OBJECT

public:
    using FreshAction = std::function<QCoro::Task<void>()>;

    explicit OfflineStatusSource(QObject *parent = nullptr);
    ~OfflineStatusSource() override;

    // The build switch; off, every other call answers neutrally.
    [[nodiscard]] virtual bool isEnabled() const = 0;
    [[nodiscard]] virtual std::optional<QString> scope() const = 0;
    [[nodiscard]] virtual qint64 generation() const = 0;
    [[nodiscard]] virtual QSet<QString> staleSections() const = 0;
    // Fire and forget: the cache refreshes what is stale in the section.
    virtual void revalidate(const QString &section, bool includeExpired) = 0;
    virtual void showView(const QString &section, const QString &view) = 0;
    [[nodiscard]] virtual QString visibleView(const QString &section) const = 0;
    [[nodiscard]] virtual bool hasVisibleFailure(const QString &section) const = 0;
    [[nodiscard]] virtual bool takeFailureNotice(const QString &section) = 0;
    // Runs the action so that the cache's loads inside it skip cached copies.
    [[nodiscard]] virtual QCoro::Task<void> withFreshReads(FreshAction action) = 0;

Q_SIGNALS:
    // Something the views read changed (failures, visible views, the account).
    void stateChanged();
    // The cache obtained fresh content for the section.
    void changes(const QString &section);
};
