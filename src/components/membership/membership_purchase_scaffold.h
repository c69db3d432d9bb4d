#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class NuvoSecondaryAppBar;
class QScrollArea;

struct MembershipPurchaseScaffoldOptions final {
    bool backToCenter = false;
    bool backToCenterWhenRoot = false;
    QString title;
    QList<QWidget *> content; // the scaffold takes ownership
    std::function<void()> onBack; // replaces popping when given
};

// The page frame of membership screens, on the screen frame: a secondary app bar with the title and a back button ("返回"; Esc does
// the same), then the content views 16 apart in a scrolling column at most 720 wide, centred at the top.
//
// Going back: to the membership center when backToCenter is set, or when backToCenterWhenRoot is set and nothing
// can be popped; otherwise onBack, or a pop, or the membership center when nothing can be popped. The host tells
// how to pop and open the center (setNavigation).
class MembershipPurchaseScaffold final : public QWidget {
    Q_OBJECT

public:
    struct Navigation {
        std::function<bool()> canPop;
        std::function<void()> pop;
        std::function<void()> openCenter; // "/membership"
    };

    explicit MembershipPurchaseScaffold(MembershipPurchaseScaffoldOptions options, QWidget *parent = nullptr);

    void setNavigation(Navigation navigation) { m_navigation = std::move(navigation); }
    [[nodiscard]] NuvoSecondaryAppBar *appBar() const { return m_appBar; }
    [[nodiscard]] QWidget *column() const { return m_column; }
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }

    void goBack();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitColumn();

    MembershipPurchaseScaffoldOptions m_options;
    Navigation m_navigation;
    NuvoSecondaryAppBar *m_appBar = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_column = nullptr;
};
