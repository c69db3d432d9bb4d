#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class NuvoSecondaryAppBar;
class PageNavigation;
class QScrollArea;
class QToolButton;

struct MembershipPurchaseScaffoldOptions final {
    bool backToCenter = false;
    bool backToCenterWhenRoot = false;
    QString title;
    QList<QWidget *> content; // the scaffold takes ownership
    std::function<void()> onBack; // replaces popping when given
    // When given, the page can be refreshed (the bar's refresh button and F5, the desktop's pull-to-refresh);
    // the button stays disabled until the refresh ends.
    std::function<QCoro::Task<void>()> onRefresh;
};

// Pops page (once it agrees to be left) while it is the page shown and there is a page below it, otherwise goes to
// the membership center ("/membership"). Nothing without a navigation.
void membershipSafeBack(PageNavigation *navigation, const QWidget *page);
// Goes to the membership center; nothing without a navigation.
void membershipOpenCenter(PageNavigation *navigation);

// The page frame of membership screens, on the screen frame: a secondary app bar with the title and a back button ("返回"; Esc does
// the same), then the content views 16 apart in a scrolling column at most 720 wide, centred at the top.
//
// Going back: to the membership center when the page has a navigation and backToCenter is set, or
// backToCenterWhenRoot is set and nothing can be popped; otherwise onBack, or membershipSafeBack. The host hands
// it the router's navigation (setNavigation).
class MembershipPurchaseScaffold final : public QWidget {
    Q_OBJECT

public:
    explicit MembershipPurchaseScaffold(MembershipPurchaseScaffoldOptions options, QWidget *parent = nullptr);

    void setNavigation(PageNavigation *navigation);
    [[nodiscard]] NuvoSecondaryAppBar *appBar() const { return m_appBar; }
    [[nodiscard]] QWidget *column() const { return m_column; }
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }
    [[nodiscard]] PageNavigation *navigation() const;
    // The bar's refresh button when the page can be refreshed, else null.
    [[nodiscard]] QToolButton *refreshButton() const { return m_refresh; }
    [[nodiscard]] bool isRefreshing() const { return m_refreshing; }
    // Whether going back leads to the membership center rather than popping.
    [[nodiscard]] bool opensCenter() const;

    void goBack();
    // Runs onRefresh unless a refresh is still running.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fitColumn();
    QCoro::Task<void> runRefresh();

    MembershipPurchaseScaffoldOptions m_options;
    QPointer<PageNavigation> m_navigation;
    NuvoSecondaryAppBar *m_appBar = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_page = nullptr; // the scrolled widget around the column
    QWidget *m_column = nullptr;
    QToolButton *m_refresh = nullptr;
    bool m_refreshing = false;
};
