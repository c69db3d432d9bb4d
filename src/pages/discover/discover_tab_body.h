#pragma once

#include "viewmodels/discover/discover_tab_presentation.h"

#include <QPointer>
#include <QWidget>

class CommunitySummaryCard;
class DiscoverFollowingHeader;
class DiscoverPostListModel;
class NuvoListView;
class QAbstractItemDelegate;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
struct DiscoverTabState;

// One inner tab of the discover screen. The feed tabs are a list view of painted post cards with the notice,
// the following header (tab 1) and the first-load views above the rows and "加载更多" below them; the community
// tab is a column of community cards in their sections. It draws the tab's state and reports what the user asks
// for; the page decides what happens.
class DiscoverTabBody final : public QWidget {
    Q_OBJECT

public:
    explicit DiscoverTabBody(int tabIndex, QWidget *parent = nullptr);

    void showState(const DiscoverTabState &state);
    // The painter of the post rows (feed tabs); not owned.
    void setPostDelegate(QAbstractItemDelegate *delegate);

    [[nodiscard]] int tabIndex() const { return m_tabIndex; }
    [[nodiscard]] const DiscoverTabPresentation &presentation() const { return m_shown; }
    // Feed tabs: the list and its rows; null in the community tab.
    [[nodiscard]] NuvoListView *list() const { return m_list; }
    [[nodiscard]] DiscoverPostListModel *postModel() const { return m_posts; }
    // Community tab: the scroll view; null in the feed tabs.
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }
    [[nodiscard]] QPushButton *loadMoreButton() const;
    [[nodiscard]] DiscoverFollowingHeader *followingHeader() const;
    [[nodiscard]] QList<CommunitySummaryCard *> communityCards() const;
    // The scrolling area (list viewport or scroll view): where drags between the inner tabs start.
    [[nodiscard]] QWidget *scrollingArea() const;

Q_SIGNALS:
    void retryRequested();
    void loadMoreRequested();
    void moreCreatorsRequested();
    void communityActivated(qint64 communityId);
    void joinRequested(qint64 communityId);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildTop();
    void rebuildEnd();
    void addBody(QVBoxLayout *layout);
    void addCommunities(QVBoxLayout *layout);
    [[nodiscard]] CommunitySummaryCard *communityCard(const CommunitySummary &community, bool joined);
    [[nodiscard]] QString topSignature() const;
    [[nodiscard]] int fillHeight() const;

    int m_tabIndex = 0;
    DiscoverTabPresentation m_shown;
    QString m_topSignature;
    bool m_builtOnce = false;
    NuvoListView *m_list = nullptr;
    DiscoverPostListModel *m_posts = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_top = nullptr;
    QVBoxLayout *m_topLayout = nullptr;
    QWidget *m_end = nullptr;
    QVBoxLayout *m_endLayout = nullptr;
    QPointer<QPushButton> m_loadMore;
    QPointer<DiscoverFollowingHeader> m_following;
    QPointer<QWidget> m_fill; // the error view or empty text that fills the remaining height
};
