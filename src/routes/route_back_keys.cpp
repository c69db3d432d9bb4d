#include "routes/route_back_keys.h"

#include "components/common/navigation_back.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

RouteBackKeys::RouteBackKeys(
    QWidget *view, std::function<void()> back, std::function<void(QWidget *)> pop, QObject *parent)
    : QObject(parent)
    , m_view(view)
    , m_back(std::move(back))
    , m_pop(std::move(pop))
{
    // The application's filter sees each step of a key press on its way up from the focused widget, and the mouse
    // button before any view below could take it.
    qApp->installEventFilter(this);
}

RouteBackKeys::~RouteBackKeys()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool RouteBackKeys::viewShown() const
{
    return m_view && m_view->isVisible();
}

bool RouteBackKeys::insideView(const QWidget *widget) const
{
    return widget && m_view && (widget == m_view || m_view->isAncestorOf(widget));
}

bool RouteBackKeys::reachesAboveTheView(const QWidget *widget) const
{
    if (!widget || !m_view || !widget->isAncestorOf(m_view))
        return false;
    const QWidget *focus = QApplication::focusWidget();
    return !focus || focus == widget || focus->isAncestorOf(m_view);
}

bool RouteBackKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType() || !viewShown())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Reaching the view itself means the page and its fields let the key pass.
        auto *key = static_cast<QKeyEvent *>(event);
        if (!NavigationBack::isBackKey(key))
            return false;
        if (key->key() == Qt::Key_Left && widget != m_view && insideView(widget)
            && widget == QApplication::focusWidget()) {
            // A focused button takes the arrows for moving the focus, whatever the modifiers: Alt+Left goes on as
            // the Back key, which the page may still claim on its way up.
            QKeyEvent back(QEvent::KeyPress, Qt::Key_Back, Qt::NoModifier);
            QCoreApplication::sendEvent(widget, &back);
            return true;
        }
        if (widget != m_view && !reachesAboveTheView(widget))
            return false;
        m_back();
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::BackButton || !insideView(widget))
            return false;
        if (event->type() == QEvent::MouseButtonPress)
            m_back();
        return true;
    }
    default:
        if (event->type() != NavigationBack::PopRequest::eventType() || widget != m_view)
            return false;
        // Taken whether or not the page could be popped: nothing above the router's view pops pages.
        auto *request = static_cast<NavigationBack::PopRequest *>(event);
        m_pop(request->source());
        request->accept();
        return true;
    }
}
