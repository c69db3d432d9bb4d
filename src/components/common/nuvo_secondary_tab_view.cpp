#include "components/common/nuvo_secondary_tab_view.h"

#include "components/common/nuvo_page_controller.h"
#include "components/common/nuvo_page_view.h"
#include "components/common/nuvo_secondary_tab_bar.h"
#include "components/common/nuvo_tab_style.h"

#include <QVBoxLayout>

NuvoSecondaryTabView::NuvoSecondaryTabView(const QStringList &labels, PageBuilder pageBuilder, int initialIndex,
    NuvoPageController *controller, bool fillWidth, QWidget *parent)
    : QWidget(parent)
    , m_selected(initialIndex)
{
    // An own controller is a child, so it goes with the view; a caller's controller stays the caller's.
    m_controller = controller ? controller : new NuvoPageController(initialIndex, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tabBar = new NuvoSecondaryTabBar(labels, fillWidth, this);
    m_tabBar->setSelectedIndex(initialIndex);
    m_tabBar->setController(m_controller);
    layout->addWidget(m_tabBar);

    m_pageView = new NuvoPageView(this);
    // The controller first: pages given to a view without one would be built from the first page on, so a view
    // opened on a later tab would build (and load) the first tab too.
    m_pageView->setController(m_controller);
    m_pageView->setPages(int(labels.size()), std::move(pageBuilder));
    layout->addWidget(m_pageView, 1);

    connect(m_tabBar, &NuvoSecondaryTabBar::tabSelected, this, [this](int index) {
        if (m_controller)
            m_controller->animateToPage(index, NuvoTabStyle::standard().pageDuration);
    });
    connect(m_pageView, &NuvoPageView::currentPageChanged, this, &NuvoSecondaryTabView::pageChanged);
}

NuvoPageController *NuvoSecondaryTabView::controller() const
{
    return m_controller;
}

void NuvoSecondaryTabView::pageChanged(int index)
{
    m_selected = index;
    m_tabBar->setSelectedIndex(index);
    Q_EMIT currentChanged(index);
}
