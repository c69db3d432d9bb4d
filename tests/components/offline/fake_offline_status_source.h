/*
 * Stands in for the page cache: tests set the public fields to script its answers and read back
 * the calls it logged. Changing a field announces nothing, so a test follows it with
 * emitStateChanged or emitChanges to make listeners look again.
 */
#pragma once

#include "stores/offline/offline_status_source.h"

#include <QSet>
#include <QStringList>

#include <utility>

// A scriptable page cache as the offline views see it; `enabled` false answers like the switched-off cache.
class FakeOfflineStatusSource final : public OfflineStatusSource {
public:
    explicit FakeOfflineStatusSource(bool enabled)
        : m_enabled(enabled)
    {
    }

    bool isEnabled() const override { return m_enabled; }
    std::optional<QString> scope() const override { return m_enabled ? std::optional<QString>(QStringLiteral("s1")) : std::nullopt; }
    qint64 generation() const override { return 1; }
    QSet<QString> staleSections() const override { return m_enabled ? stale : QSet<QString> {}; }
    void revalidate(const QString &section, bool includeExpired) override
    {
        revalidations << section + (includeExpired ? QStringLiteral("+expired") : QString());
    }
    // Logs the call even when switched off, but only an enabled cache remembers the view.
    void showView(const QString &section, const QString &view) override
    {
        shownViews << section + QLatin1Char('=') + view;
        if (m_enabled)
            visible.insert(section, view);
    }
    QString visibleView(const QString &section) const override { return visible.value(section, section); }
    bool hasVisibleFailure(const QString &section) const override { return m_enabled && failing.contains(section); }
    // One flag serves all sections: after the first notice is handed out, the answer stays false
    // for each section until a test resets noticeTaken.
    bool takeFailureNotice(const QString &section) override
    {
        if (!m_enabled || noticeTaken || !failing.contains(section))
            return false;
        noticeTaken = true;
        return true;
    }
    QCoro::Task<void> withFreshReads(FreshAction action) override
    {
        // Counted before the action runs, and also when switched off, as the action is run in both
        // cases.
        ++freshRuns;
        co_await action();
    }

    void emitChanges(const QString &section) { Q_EMIT changes(section); }
    void emitStateChanged() { Q_EMIT stateChanged(); }

    QStringList revalidations;
    QStringList shownViews;
    QSet<QString> stale;
    QSet<QString> failing;
    QHash<QString, QString> visible;
    bool noticeTaken = false;
    int freshRuns = 0;

private:
    bool m_enabled;
};
