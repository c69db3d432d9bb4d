#pragma once

#include "async/completer.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <vector>

class QStackedLayout;

// A stack of pages inside one view: the consent gate's own navigator, the stack of the update page, and the
// layer that legal pages open their follow-up pages on (history, older records, historical documents). Back
// navigation (a page's back action, Escape) pops the top page unless that page blocks it; at the root the
// stack asks its owner to close it (exitRequested).
class LegalPageStack final : public QWidget {
    Q_OBJECT

public:
    explicit LegalPageStack(QWidget *root, QWidget *parent = nullptr);
    ~LegalPageStack() override;

    // Shows the page on top; the stack takes ownership.
    void push(QWidget *page);
    // The same, completing once the page was popped or the stack went away.
    [[nodiscard]] QCoro::Task<void> pushAndWait(QWidget *page);
    // Removes the top page (never the root); false when only the root is left.
    bool pop();
    // What a back action does: pops, or at the root asks to be closed; nothing when the top page blocks it.
    void back();

    [[nodiscard]] int depth() const { return int(m_pages.size()); }
    [[nodiscard]] QWidget *top() const;
    [[nodiscard]] QWidget *root() const;
    [[nodiscard]] QList<QWidget *> pages() const;

    // The stack a page (or any view inside it) was pushed on, or null.
    [[nodiscard]] static LegalPageStack *of(const QWidget *view);
    // A page that must not be left by back navigation (a blocking legal update).
    static void setBackBlocked(QWidget *page, bool blocked);
    [[nodiscard]] static bool isBackBlocked(const QWidget *page);

    // Shows a page the way a route on the root navigator is shown: on the stack the context sits in, else on
    // a new layer over the context's whole window. A layer closes when its root page is left and when the
    // route page that opened it goes away. Completes once the page is closed.
    static QCoro::Task<void> present(QWidget *context, QWidget *page);
    // The same without waiting; gives the stack the page went onto.
    static LegalPageStack *open(QWidget *context, QWidget *page);

Q_SIGNALS:
    void exitRequested();
    void topChanged(QWidget *top);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry {
        QPointer<QWidget> page;
        Completer<void> closed;
    };

    void pushEntry(QWidget *page, Completer<void> closed);
    void dropTop();
    void coverParent();

    QStackedLayout *m_layout = nullptr;
    std::vector<Entry> m_pages;
    bool m_isLayer = false;
};
