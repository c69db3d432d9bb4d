#pragma once

#include <QColor>
#include <QDialog>
#include <QFuture>
#include <QPointer>
#include <QPromise>

#include <qcoro/qcorotask.h>

#include <optional>

class QFrame;
class QScrollArea;
class QVBoxLayout;

// The rounded dialog surface that the application's dialogs put their content in. It is drawn inside the
// anchor's window, over a dimmed barrier that covers the window and takes every click meant for the page,
// so it needs no window manager. Show it with choose() (or open()); never exec(): no nested event loops.
class NuvoDialog : public QDialog {
    Q_OBJECT

public:
    // Drawn over anchor's window (the active window when anchor is null).
    explicit NuvoDialog(QWidget *anchor);
    ~NuvoDialog() override;

    // The window a dialog or overlay anchored at anchor is drawn over.
    [[nodiscard]] static QWidget *hostFor(QWidget *anchor);

    // The content scrolls inside the surface when it is taller than the window allows.
    void setContent(QWidget *content);
    [[nodiscard]] QWidget *content() const { return m_content; }
    [[nodiscard]] QFrame *surface() const { return m_surface; }
    // Fits the surface to the content again, for content whose height changes while the dialog is shown (rows
    // shown or hidden, texts changed). The content's layouts are settled first, from the innermost out, so the
    // height measured is that of the content as it now is, not the one its outer layouts had cached.
    void refitContent();

    // A click on the barrier dismisses the dialog (no choice); on by default.
    void setBarrierDismissible(bool dismissible) { m_barrierDismissible = dismissible; }
    // Replaces the standard barrier colour (a theme colour).
    void setBarrierColor(const QColor &color) { m_barrierColor = color; }

    // Opens the dialog and resolves with the result passed to finishWith(), or none when it was dismissed
    // (Escape, barrier) or destroyed first. The dialog deletes itself after it closes: a caller must not
    // touch it after the co_await.
    [[nodiscard]] QCoro::Task<std::optional<int>> choose();
    // Closes the dialog with this result. Buttons call it; the dialog never closes itself on a choice.
    void finishWith(int result);
    [[nodiscard]] std::optional<int> choice() const { return m_choice; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fitToHost();
    void layoutSurface();
    void settleContentLayouts();
    void settle();

    QPointer<QWidget> m_host;
    QFrame *m_surface = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    bool m_barrierDismissible = true;
    std::optional<QColor> m_barrierColor;
    std::optional<int> m_choice;
    QPromise<std::optional<int>> m_promise;
    QFuture<std::optional<int>> m_future;
};
