#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

class QWidget;
class RouteNavigator;

// How every page moves, over the router that shows it: whether a page is the one shown, going to, pushing and
// replacing locations, and leaving the top page. Leaving asks a page that may refuse to be left (RouteLeaveGuard)
// first, and so do go and replace when they would drop it; only pop() asks nobody. The router owns its one
// handle, which goes with it: pages keep it as a QPointer. Tests script it.
class PageNavigation : public QObject {
    Q_OBJECT

public:
    explicit PageNavigation(QObject *parent = nullptr);
    ~PageNavigation() override;

    // True while page is the router's current page, or lies inside it (a gate around the page the route made):
    // no page stacked above it.
    [[nodiscard]] virtual bool isCurrent(const QWidget *page) const = 0;
    // Whether there is a page to pop now.
    [[nodiscard]] virtual bool canPop() const = 0;
    // The navigator of the stack that shows page, for the guarded pushes and modals.
    [[nodiscard]] virtual RouteNavigator *navigatorOf(const QWidget *page) const = 0;
    // The navigator of the stack above the tabs (a page shown over every tab).
    [[nodiscard]] virtual RouteNavigator *rootNavigator() const = 0;

    virtual void go(const QString &location, const QVariant &extra = {}) = 0;
    // The pushed page's result once it is popped; none when the push was refused or superseded. Arguments by value:
    // implementations are coroutines that outlive the caller's temporaries.
    virtual QCoro::Task<QVariant> push(QString location, QVariant extra = {}) = 0;
    // Replaces the top page of the stack the location opens on.
    virtual void replace(const QString &location, const QVariant &extra = {}) = 0;
    // Pops the top page with its result, asking nobody: for a page that has decided to go. False when there is
    // nothing to pop.
    virtual bool pop(const QVariant &result = {}) = 0;
    // Pops the top page once it agrees to be left; false when there is nothing to pop, the page stays, or another
    // navigation came first.
    virtual QCoro::Task<bool> askToPop(QVariant result = {}) = 0;

    // Leaves page while it is the current page, once it agrees to be left; nothing for a page below another.
    void leave(const QWidget *page);
    // The same, and when there is nothing to pop (the page opened first), goes to fallback instead (unless it is
    // empty), which drops the page after the same question.
    void leaveOr(const QWidget *page, const QString &fallback);
    // The router's answer when page is the current page, else nothing: a press queued behind the first does not
    // pop the page that came up.
    bool popIfCurrent(const QWidget *page, const QVariant &result = {});
    void replaceIfCurrent(const QWidget *page, const QString &location, const QVariant &extra = {});

Q_SIGNALS:
    // The router's current page changed: a page asking isCurrent() may hear another answer.
    void currentChanged();
};

// The current page's navigation of a page: isCurrent(page) with no handle is false.
[[nodiscard]] bool isCurrentPage(const PageNavigation *navigation, const QWidget *page);
