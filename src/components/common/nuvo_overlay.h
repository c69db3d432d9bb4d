#pragma once

#include "async/completer.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <optional>

// A layer over the whole host window (menus, sheets, viewers): it paints a barrier, keeps the page beneath
// from getting clicks, and closes on a barrier click or Escape without a result. Await result() for the
// value passed to finish(), or connect to finished() to act in the same turn as the click (the awaited result
// resumes a turn later, after whatever else was queued); the overlay deletes itself once closed, so callers
// must not touch it after the co_await. Never a nested event loop.
class NuvoOverlay : public QWidget {
    Q_OBJECT

public:
    explicit NuvoOverlay(QWidget *anchor, QColor barrier);
    ~NuvoOverlay() override;

    // Shows the overlay (once) and resolves with the result, or none when dismissed or destroyed.
    [[nodiscard]] QCoro::Task<std::optional<int>> result();
    // The first call wins; later ones (a double tap, a tap while closing) are ignored.
    void finish(std::optional<int> result);
    [[nodiscard]] bool isFinished() const { return m_finished; }
    void setBarrierDismissible(bool dismissible) { m_barrierDismissible = dismissible; }
    // Off while work runs whose outcome must reach the user: neither Escape nor a barrier click closes it then.
    void setDismissible(bool dismissible) { m_dismissible = dismissible; }
    [[nodiscard]] bool isDismissible() const { return m_dismissible; }
    [[nodiscard]] QWidget *host() const { return m_host; }

Q_SIGNALS:
    // The first finish(), emitted before result() resolves.
    void finished(std::optional<int> result);

protected:
    // The region of the overlay that is not barrier (clicks there do not dismiss).
    [[nodiscard]] virtual QRect contentRect() const = 0;
    // Called whenever the host's size changes.
    virtual void layoutContent() = 0;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fitToHost();

    QPointer<QWidget> m_host;
    QColor m_barrier;
    bool m_barrierDismissible = true;
    bool m_dismissible = true;
    bool m_finished = false;
    Completer<std::optional<int>> m_result;
};
