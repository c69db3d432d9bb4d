#pragma once

#include "platform/session/session_identity.h"
#include "providers/provider_subscription.h"
#include "utils/route_navigator.h"
#include "viewmodels/hall/hall_of_fame_providers.h"
#include "viewmodels/hall/home_creator_sort.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class AppRouter;
class AsyncBody;
class HallRankingDelegate;
class HallRankingListModel;
class HallRelabelTicker;
class HallSummaryViewModel;
class MessageTimelineImages;
class NuvoSlidingTabStrip;
class ProviderContainer;
class QLabel;
class QListView;
class QPushButton;
class QScrollArea;
class QTimer;
struct InterestCategory;

// The screen of "/home/hall-of-fame" ("名人堂"): the quick sorts, the category tabs and the ranked creators of the
// selected category. On the desktop the tabs, the arrow keys and F5 (refresh) stand in for the phone's swipe
// pager and pull to refresh; one list shows the selected category, each category keeping its last state in the
// view model. Cards on screen report to the hall summaries, 100 ms after the list stops moving.
class HallOfFamePage final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kInitialErrorText = QStringLiteral("名人堂暂时没有加载出来");

    HallOfFamePage(ProviderContainer &container, std::optional<QString> category, QPointer<RouteNavigator> navigator,
        QWidget *parent = nullptr);
    ~HallOfFamePage() override;

    [[nodiscard]] HallOfFameViewModel *viewModel() const;
    [[nodiscard]] QListView *listView() const { return m_list; }
    // The four quick sorts share the width from 4 × (4 × s + 24) + 24 on (s the scaled 14 px); below it they keep
    // their natural width and scroll sideways.
    [[nodiscard]] static bool quickSortsShareWidth(int availableWidth, qreal scaledFourteen);
    // "hall:" + query revision + ":" + category ("null" for all) + ":" + refresh counter.
    [[nodiscard]] static QString summaryScope(qint64 queryRevision, const std::optional<QString> &category, int refresh);

    // Registers "/home/hall-of-fame"; the container must outlive the router.
    static void registerPages(AppRouter &router, ProviderContainer &container);

Q_SIGNALS:
    void backRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildQuickSorts();
    void render();
    void renderCategories();
    void selectIndex(int index);
    void applySort(HomeCreatorSort sort);
    void refresh();
    void openFilters();
    void open(const QString &path);
    void follow(qint64 creatorId);
    void scheduleVisible();
    void reportVisible();
    void syncSummaries();
    void setActive(bool active);
    [[nodiscard]] QList<std::optional<QString>> categoryKeys() const;
    [[nodiscard]] std::optional<QString> selectedCategory() const;
    [[nodiscard]] bool sessionUnchanged() const;

    ProviderContainer &m_container;
    HallOfFameProviderKey m_key;
    QPointer<RouteNavigator> m_navigator;
    QList<InterestCategory> m_categories;
    bool m_categoriesLoaded = false;
    bool m_categoriesFailed = false;
    QList<QPushButton *> m_quickSorts;
    QScrollArea *m_quickScroll = nullptr;
    QWidget *m_quickRow = nullptr;
    NuvoSlidingTabStrip *m_tabs = nullptr;
    // Loading, the first failure with its retry, or the list.
    AsyncBody *m_body = nullptr;
    QWidget *m_listBox = nullptr;
    QLabel *m_empty = nullptr;
    QLabel *m_notice = nullptr;
    QLabel *m_loadingMore = nullptr;
    QListView *m_list = nullptr;
    HallRankingListModel *m_model = nullptr;
    HallRankingDelegate *m_delegate = nullptr;
    MessageTimelineImages *m_images = nullptr;
    HallRelabelTicker *m_relabel = nullptr;
    QTimer *m_visibleTimer = nullptr;
    QString m_scope;
    std::shared_ptr<HallSummaryViewModel> m_summaries;
    ProviderSubscription m_summarySubscription;
    int m_refreshCounter = 0;
    bool m_active = true;
    bool m_fallbackAsked = false;
};
