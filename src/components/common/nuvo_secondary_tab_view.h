#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class NuvoPageController;
class NuvoPageView;
class NuvoSecondaryTabBar;

// A secondary tab bar over horizontally paged content (two to four tabs). Pages are built on first view and
// stay alive. A tap animates to the tab's page; every page change (tap or swipe) updates the bar and is
// reported with currentChanged. The view owns its controller unless the caller passes one.
class NuvoSecondaryTabView final : public QWidget {
    Q_OBJECT

public:
    using PageBuilder = std::function<QWidget *(int index)>;

    NuvoSecondaryTabView(const QStringList &labels, PageBuilder pageBuilder, int initialIndex = 0,
        NuvoPageController *controller = nullptr, bool fillWidth = false, QWidget *parent = nullptr);

    [[nodiscard]] int selectedIndex() const { return m_selected; }
    [[nodiscard]] NuvoPageController *controller() const;
    [[nodiscard]] NuvoSecondaryTabBar *tabBar() const { return m_tabBar; }
    [[nodiscard]] NuvoPageView *pageView() const { return m_pageView; }

Q_SIGNALS:
    void currentChanged(int index);

private:
    void pageChanged(int index);

    QPointer<NuvoPageController> m_controller;
    NuvoSecondaryTabBar *m_tabBar = nullptr;
    NuvoPageView *m_pageView = nullptr;
    int m_selected = 0;
};
