/*
 * Decides what going back means for a page and carries a request to leave up the widget tree.
 * pageBack() looks for buttons tagged by markButton(), and requestPop() offers one PopRequest to
 * the source and then its parents until one accepts it.
 */
#include "components/common/navigation_back.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>

namespace NavigationBack {

namespace {

constexpr const char *kBackButtonProperty = "nuvoNavigationBack";

// Shown within the page when every parent up to the page is, whatever the button itself is.
bool shownWithinPage(const QAbstractButton *button, const QWidget *page)
{
    const QWidget *parent = button->parentWidget();
    return parent && (parent == page || parent->isVisibleTo(page));
}

} // namespace

void markButton(QAbstractButton *button)
{
    if (button)
        button->setProperty(kBackButtonProperty, true);
}

PageBack pageBack(QWidget *page)
{
    if (!page)
        return {};
    PageBack hidden;
    for (QAbstractButton *button : page->findChildren<QAbstractButton *>()) {
        if (!button->property(kBackButtonProperty).toBool() || !shownWithinPage(button, page))
            continue;
        if (!button->isHidden())
            return { PageBack::Kind::Button, button };
        // The first hidden button is only remembered, since a shown one later in the search still
        // wins.
        if (hidden.kind == PageBack::Kind::None)
            hidden = { PageBack::Kind::Refused, button };
    }
    return hidden;
}

bool isBackKey(const QKeyEvent *event)
{
    // Arrow keys can carry the keypad flag, which would make Alt+Left fail the exact comparison
    // below.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Escape:
        return modifiers == Qt::NoModifier;
    case Qt::Key_Back:
        return true;
    case Qt::Key_Left:
        return modifiers == Qt::AltModifier;
    default:
        return false;
    }
}

PopRequest::PopRequest(QWidget *source)
    : QEvent(eventType())
    , m_source(source)
{
    // A QEvent starts out accepted, so without this requestPop() would stop at the first widget
    // whether or not it handled the request.
    setAccepted(false);
}

QEvent::Type PopRequest::eventType()
{
    // Registered once; a new number per call would never match a request already sent.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

bool requestPop(QWidget *from)
{
    PopRequest request(from);
    for (QWidget *at = from; at; at = at->parentWidget()) {
        QCoreApplication::sendEvent(at, &request);
        if (request.isAccepted())
            return true;
    }
    return false;
}

} // namespace NavigationBack
