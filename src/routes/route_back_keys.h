#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Where the back gestures reach the router: the back keys (Esc alone, Alt+Left, the Back key) that no widget of the
// page took, the mouse's back button anywhere on the router's view, and the pop requests of back buttons nobody
// else handles. Key presses go to the page first, so a page or a field with its own meaning for Esc keeps it; a
// dialog or sheet over the window does not belong to the view and keeps every key to itself.
class RouteBackKeys final : public QObject {
    Q_OBJECT

public:
    // back: what a back gesture does; pop: pops the page that holds the widget when it is the top page.
    RouteBackKeys(QWidget *view, std::function<void()> back, std::function<void(QWidget *)> pop, QObject *parent);
    ~RouteBackKeys() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] bool viewShown() const;
    [[nodiscard]] bool insideView(const QWidget *widget) const;
    // A key press at a widget above the view with the focus on no widget of the view, or of anything else.
    [[nodiscard]] bool reachesAboveTheView(const QWidget *widget) const;

    QPointer<QWidget> m_view;
    std::function<void()> m_back;
    std::function<void(QWidget *)> m_pop;
};
