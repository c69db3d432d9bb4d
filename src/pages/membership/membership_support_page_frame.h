#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class AppRouter;
class MembershipPurchaseScaffold;
class QPushButton;
class QVBoxLayout;

// The sections of a support screen that follow its holder's state: replaced whole on every change.
class MembershipSupportSections final : public QWidget {
    Q_OBJECT

public:
    explicit MembershipSupportSections(QWidget *parent = nullptr);

    // Takes ownership of the views; none are skipped.
    void replace(const QList<QWidget *> &views);

private:
    QVBoxLayout *m_layout = nullptr;
};

// An outlined button of a support screen.
[[nodiscard]] QPushButton *membershipSupportButton(
    const QString &text, bool enabled, const QString &objectName, std::function<void()> onClick);

// The membership page frame of a support screen on the page, going back through the router (a pop, or the
// membership center when nothing can be popped), refreshed from its bar by onRefresh when given.
[[nodiscard]] MembershipPurchaseScaffold *membershipSupportFrame(const QString &title, QList<QWidget *> content,
    QPointer<AppRouter> router, QWidget *page, std::function<QCoro::Task<void>()> onRefresh = {});

// Pushes the location over the page through the guarded navigation of its router.
void membershipSupportOpen(QPointer<AppRouter> router, QWidget *page, const QString &location);
