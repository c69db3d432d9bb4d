/*
 * Keeps a stack of pages in m_pages, with the last one shown by the stacked layout. Each entry
 * pairs a page with a completer that is completed when the page leaves, whether by pop(), by its
 * own deletion or with the stack. open() reuses a stack around the context or lays a new one over
 * its window, and present() additionally waits until the page is destroyed. Changes of the stack
 * after construction are reported through topChanged().
 */
#include "components/legal/legal_page_stack.h"

#include "components/legal/legal_page_style.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStackedLayout>

namespace {

constexpr const char *kBackBlockedProperty = "legalBackBlocked";
// The property the router puts on every page it shows.
constexpr const char *kRouteLocationProperty = "routeLocation";

// Starts at the view itself and returns the nearest widget carrying the property, or null.
QWidget *routePageOf(QWidget *view)
{
    for (QWidget *at = view; at; at = at->parentWidget()) {
        if (at->property(kRouteLocationProperty).isValid())
            return at;
    }
    return nullptr;
}

} // namespace

LegalPageStack::LegalPageStack(QWidget *root, QWidget *parent)
    : QWidget(parent)
    , m_layout(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("legal-page-stack"));
    setAttribute(Qt::WA_StyledBackground, true);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, LegalPageStyle::standard().pageBackground);
    setPalette(palette);
    m_layout->setContentsMargins(0, 0, 0, 0);
    if (root)
        push(root);
}

LegalPageStack::~LegalPageStack()
{
    // Waiters learn that their page is gone with the stack; the pages die with it and must not call back.
    std::vector<Entry> entries = std::move(m_pages);
    // Emptied before the waiters are completed, so code running then finds no pages here.
    m_pages.clear();
    for (Entry &entry : entries) {
        if (entry.page)
            entry.page->disconnect(this);
        entry.closed.complete();
    }
}

void LegalPageStack::push(QWidget *page)
{
    pushEntry(page, Completer<void>());
}

// Resumes as soon as the entry is removed, which can be before the page object is destroyed;
// present() waits for the destruction itself.
QCoro::Task<void> LegalPageStack::pushAndWait(QWidget *page)
{
    Completer<void> closed;
    pushEntry(page, closed);
    co_await closed.future();
}

void LegalPageStack::pushEntry(QWidget *page, Completer<void> closed)
{
    // Completed at once, or pushAndWait() would wait forever for a page that never existed.
    if (!page) {
        closed.complete();
        return;
    }
    m_layout->addWidget(page);
    m_pages.push_back(Entry { page, closed });
    // A page deleted by its owner leaves the stack as if it had been popped.
    connect(page, &QObject::destroyed, this, [this, page] {
        for (auto it = m_pages.begin(); it != m_pages.end(); ++it) {
            // The guarded pointer may already read null when destroyed is emitted, so a null entry
            // counts as the deleted page. The page can also lie below the top; the shown page then
            // stays the same.
            if (it->page.isNull() || it->page.data() == page) {
                // Copied out because erase() destroys the entry; the waiter is completed after the
                // layout shows the new top.
                Completer<void> done = it->closed;
                m_pages.erase(it);
                if (QWidget *now = top())
                    m_layout->setCurrentWidget(now);
                done.complete();
                Q_EMIT topChanged(top());
                return;
            }
        }
    });
    m_layout->setCurrentWidget(page);
    page->setFocus();
    Q_EMIT topChanged(page);
}

// The first page is never popped. Back blocking is not checked here, only in back().
bool LegalPageStack::pop()
{
    if (m_pages.size() <= 1)
        return false;
    dropTop();
    return true;
}

// With a root and one page above it, the first call drops that page and the second emits
// exitRequested(), leaving the root in place.
void LegalPageStack::back()
{
    QWidget *current = top();
    if (current && isBackBlocked(current))
        return;
    if (!pop())
        Q_EMIT exitRequested();
}

// Needs a non-empty stack, which pop() ensures.
void LegalPageStack::dropTop()
{
    Entry entry = std::move(m_pages.back());
    m_pages.pop_back();
    if (entry.page) {
        QWidget *page = entry.page.data();
        // Cuts the destroyed handler, since this entry is already removed. The connection made by
        // present() has no receiver object and therefore stays.
        page->disconnect(this);
        m_layout->removeWidget(page);
        page->hide();
        // Deferred because the page may be the one whose handler led here.
        page->deleteLater();
    }
    if (QWidget *now = top())
        m_layout->setCurrentWidget(now);
    entry.closed.complete();
    Q_EMIT topChanged(top());
}

QWidget *LegalPageStack::top() const
{
    return m_pages.empty() ? nullptr : m_pages.back().page.data();
}

QWidget *LegalPageStack::root() const
{
    return m_pages.empty() ? nullptr : m_pages.front().page.data();
}

QList<QWidget *> LegalPageStack::pages() const
{
    QList<QWidget *> list;
    for (const Entry &entry : m_pages)
        list.append(entry.page.data());
    return list;
}

// The search begins at the parent, so a stack passed in finds an enclosing stack, not itself.
LegalPageStack *LegalPageStack::of(const QWidget *view)
{
    for (QWidget *at = view ? view->parentWidget() : nullptr; at; at = at->parentWidget()) {
        if (auto *stack = qobject_cast<LegalPageStack *>(at))
            return stack;
    }
    return nullptr;
}

void LegalPageStack::setBackBlocked(QWidget *page, bool blocked)
{
    page->setProperty(kBackBlockedProperty, blocked);
}

bool LegalPageStack::isBackBlocked(const QWidget *page)
{
    return page->property(kBackBlockedProperty).toBool();
}

LegalPageStack *LegalPageStack::open(QWidget *context, QWidget *page)
{
    if (LegalPageStack *stack = of(context)) {
        stack->push(page);
        return stack;
    }
    // Reached when the context is a stack that no other stack encloses.
    if (auto *self = qobject_cast<LegalPageStack *>(context)) {
        self->push(page);
        return self;
    }
    // A new layer needs a non-null context and page. It becomes a child of the window and takes
    // the page as its root.
    QWidget *window = context->window();
    auto *layer = new LegalPageStack(page, window);
    layer->m_isLayer = true;
    connect(layer, &LegalPageStack::exitRequested, layer, &QObject::deleteLater);
    // The root page closing (a page may delete itself) ends the layer too.
    connect(layer, &LegalPageStack::topChanged, layer, [layer](QWidget *top) {
        if (!top)
            layer->deleteLater();
    });
    // If the opener is the window itself, the layer is deleted with it as its child anyway.
    if (QWidget *opener = routePageOf(context); opener && opener != window)
        connect(opener, &QObject::destroyed, layer, &QObject::deleteLater);
    window->installEventFilter(layer);
    // Sized once by hand, as the event filter reacts only to later resizes.
    layer->coverParent();
    layer->show();
    layer->raise();
    // Focus is requested again because the push in the constructor happened before the layer was
    // shown.
    page->setFocus();
    return layer;
}

QCoro::Task<void> LegalPageStack::present(QWidget *context, QWidget *page)
{
    Completer<void> closed;
    // The page is deleted when it is popped, when its layer closes and with its stack. No context object: the
    // stack disconnects its pages while it is destroyed.
    QObject::connect(page, &QObject::destroyed, [closed]() mutable { closed.complete(); });
    // Opened after connecting, so that a page deleted during the call still completes the wait.
    open(context, page);
    co_await closed.future();
}

void LegalPageStack::coverParent()
{
    if (QWidget *host = parentWidget())
        setGeometry(host->rect());
}

// Only layers follow their parent's size here. The event is not consumed, so the window still
// handles its own resize.
bool LegalPageStack::eventFilter(QObject *watched, QEvent *event)
{
    if (m_isLayer && watched == parentWidget() && event->type() == QEvent::Resize)
        coverParent();
    return QWidget::eventFilter(watched, event);
}

// Receives keys that the focused page left unhandled. Accepting the event stops it from reaching
// the widgets further up, even when the page blocks going back.
void LegalPageStack::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        back();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
