#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class AppRouter;
class AsyncBody;
class CreatorDiscoveryHeader;
class MessageTimelineImages;
class NuvoListView;
class PageNavigation;
class ProviderContainer;
class QLabel;
class QPushButton;
class QVBoxLayout;
class TreasureCreatorGridDelegate;
class TreasureCreatorGridModel;
class TreasureCreatorsViewModel;
class TreasureWeeklyStarCard;
struct TreasureCreatorsState;

// The new creators screen ("/treasure-creators"): the title bar, this week's star on its large card, the heading
// "新锐创作者" and the grid of new creators, each opening the creator's page and following from its button. It
// draws the view model of treasureCreatorsViewModelProvider: a spinner on the first load, a reload button on a
// failure, the lists once there. F5 reloads (the desktop form of pulling the list down).
class TreasureCreatorsPage final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kTitle = QStringLiteral("寻找宝藏 ✨");
    static inline const QString kSubtitle = QStringLiteral("发现下一个创作之星");
    static inline const QString kHeading = QStringLiteral("新锐创作者");
    static inline const QString kEmptyText = QStringLiteral("暂时还没有新创作者，稍后再来看看吧");
    static inline const QString kReloadText = QStringLiteral("重新加载");
    // The toast of a follow or unfollow that failed: the creators' pages say it alike.
    static inline const QString kFollowFailedText = QStringLiteral("关注状态更新失败，请稍后重试");

    // Shows viewModel; the route's factory hands the page the one a new session or repository builds (attach).
    TreasureCreatorsPage(std::shared_ptr<TreasureCreatorsViewModel> viewModel, PageNavigation *navigation, QWidget *parent = nullptr);
    ~TreasureCreatorsPage() override;

    static void registerPages(AppRouter &router, ProviderContainer &container);

    // 1 on the desktop; above 1.3 the grid has one column.
    void setTextScale(qreal scale);
    // One column below 360 px of width or above a text scale of 1.3, else two.
    [[nodiscard]] static int columnsFor(int width, qreal textScale);

    [[nodiscard]] CreatorDiscoveryHeader *header() const { return m_header; }
    [[nodiscard]] TreasureWeeklyStarCard *starCard() const { return m_star; }
    [[nodiscard]] NuvoListView *grid() const { return m_grid; }
    [[nodiscard]] TreasureCreatorGridModel *gridModel() const { return m_model; }
    [[nodiscard]] TreasureCreatorGridDelegate *gridDelegate() const { return m_delegate; }
    [[nodiscard]] QPushButton *reloadButton() const { return m_reload; }
    [[nodiscard]] QLabel *emptyLabel() const { return m_empty; }
    // The view shown now: the spinner, the reload button or the lists.
    [[nodiscard]] QWidget *currentView() const;
    [[nodiscard]] QWidget *loadingView() const;
    [[nodiscard]] QWidget *failureView() const;
    [[nodiscard]] QWidget *contentView() const;

    // What a click at a point of the grid's viewport does (tile or its follow button); the page's own mouse
    // handling goes through it.
    void clickGridAt(const QPoint &viewportPoint);
    void openCreator(qint64 creatorId);
    void toggleFollow(qint64 creatorId);
    // Loads the lists again and waits for them, keeping what is shown meanwhile.
    void reload();
    // Shows viewModel in place of the one shown.
    void attach(std::shared_ptr<TreasureCreatorsViewModel> viewModel);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void showState(const TreasureCreatorsState &state);
    void updateColumns();

    QPointer<PageNavigation> m_navigation;
    std::shared_ptr<TreasureCreatorsViewModel> m_viewModel;
    QMetaObject::Connection m_stateConnection;
    qreal m_textScale = 1;
    CreatorDiscoveryHeader *m_header = nullptr;
    AsyncBody *m_body = nullptr;
    QPushButton *m_reload = nullptr;
    NuvoListView *m_grid = nullptr;
    QWidget *m_gridHeader = nullptr;
    QVBoxLayout *m_headerLayout = nullptr;
    TreasureWeeklyStarCard *m_star = nullptr;
    QLabel *m_empty = nullptr;
    TreasureCreatorGridModel *m_model = nullptr;
    TreasureCreatorGridDelegate *m_delegate = nullptr;
    MessageTimelineImages *m_images = nullptr;
};
