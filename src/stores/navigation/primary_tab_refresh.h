#pragma once

#include <QMap>
#include <QObject>
#include <QtGlobal>

#include <functional>

// Per-tab refresh generations by which any area of the client asks a primary tab to reload. A tab
// screen watches its own generation (0 until its first request) and reloads when it grows; it
// reloads quietly when isBackground() holds for the new value. Generations only grow, for the life
// of the process (also across sign-outs).
class PrimaryTabRefresh final : public QObject {
    Q_OBJECT

public:
    // Branch indexes of the main shell.
    enum Tab : int { home = 0, discover = 1, groups = 2, messages = 3, mine = 4 };

    // Monotonic milliseconds; tests pass a fake.
    using TimeSource = std::function<qint64()>;

    static constexpr qint64 kForegroundWindowMs = 500;

    explicit PrimaryTabRefresh(TimeSource now = {}, QObject *parent = nullptr);

    // Tab index to generation; a missing tab reads as generation 0. A new map on every change.
    [[nodiscard]] QMap<int, qint64> state() const { return m_state; }
    [[nodiscard]] qint64 generation(int tab) const { return m_state.value(tab, 0); }

    // Asks the tab to reload. Only home, discover, groups and mine take requests (the messages tab
    // refreshes its summary instead). A foreground request less than 500 ms after the tab's last
    // accepted request of either kind is dropped; background requests are never dropped.
    void requestRefresh(int tab, bool background = false);

    [[nodiscard]] bool isBackground(int tab, qint64 generation) const;

Q_SIGNALS:
    void stateChanged();
    void generationChanged(int tab, qint64 generation, bool background);

private:
    TimeSource m_now;
    QMap<int, qint64> m_state;
    QMap<int, qint64> m_lastRequestAt;
    QMap<int, qint64> m_backgroundGenerations;
};
