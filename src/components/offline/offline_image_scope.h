#pragma once

#include <QWidget>

// Carries the "degraded" flag (an old copy is on screen) down to the image views below it. An image view asks
// isDegraded() for the nearest scope's flag and follows degradedChanged() of scopeOf(); the signal fires
// only when the flag really changes.
class OfflineImageScope final : public QWidget {
    Q_OBJECT

public:
    explicit OfflineImageScope(QWidget *child = nullptr, bool degraded = false, QWidget *parent = nullptr);

    [[nodiscard]] bool degraded() const { return m_degraded; }
    void setDegraded(bool degraded);
    [[nodiscard]] QWidget *child() const { return m_child; }

    // The nearest scope around the widget (the widget itself included), or null.
    [[nodiscard]] static OfflineImageScope *scopeOf(const QWidget *widget);
    // The nearest scope's flag; false without one.
    [[nodiscard]] static bool isDegraded(const QWidget *widget);

Q_SIGNALS:
    void degradedChanged(bool degraded);

private:
    QWidget *m_child = nullptr;
    bool m_degraded = false;
};
