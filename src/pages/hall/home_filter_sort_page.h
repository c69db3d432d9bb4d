#pragma once

#include "viewmodels/hall/home_creator_filter_selection.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class AppRouter;
class HallOptionGrid;
class HallSortOptionRow;
class HomeFilterSortPageState;
class NuvoScreenFrame;
class ProviderContainer;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
struct InterestCategory;

// The screen of "/home/filter-sort" ("筛选与排序"): the hall of fame's sort, interest category and follower range.
// Confirming hands the new selection to whoever pushed the page; going back (the bar's button, Esc) hands
// back nothing. The choices live in HomeFilterSortPageState.
class HomeFilterSortPage final : public QWidget {
    Q_OBJECT

public:
    // Shows state's choices (the route's factory makes it from the selection the page was opened with). Until
    // setCategories the category grid offers only "全部".
    explicit HomeFilterSortPage(std::unique_ptr<HomeFilterSortPageState> state, QWidget *parent = nullptr);
    ~HomeFilterSortPage() override;

    [[nodiscard]] HomeFilterSortPageState *state() const { return m_state.get(); }
    // The interest categories in order; empty while they load or when they failed.
    void setCategories(const QList<InterestCategory> &categories);

    // The two follower fields sit side by side from this width on: (5 × s + 24) × 2 + 16, s the scaled 14 px.
    [[nodiscard]] static bool followerFieldsSideBySide(int availableWidth, qreal scaledFourteen);
    // The footer scrolls with the content when the body is lower than the scaled 16 px × 1.4 + inset + 160.
    [[nodiscard]] static bool footerScrolls(int bodyHeight, qreal scaledSixteen, int bottomInset);

    // Registers "/home/filter-sort"; the container must outlive the router.
    static void registerPages(AppRouter &router, ProviderContainer &container);

Q_SIGNALS:
    void confirmed(const HomeCreatorFilterSelection &selection);
    void backRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildSortSection();
    QWidget *buildCategorySection();
    QWidget *buildFollowerSection();
    QWidget *section(const QString &title, QWidget *content);
    QLineEdit *followerField(const QString &placeholder, const QString &name);
    void rebuildCategoryChips();
    void render();
    void placeFooter();

    std::unique_ptr<HomeFilterSortPageState> m_state;
    QList<InterestCategory> m_categories;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_content = nullptr;
    NuvoScreenFrame *m_frame = nullptr;
    // Holds the hairline and the footer under the body.
    QVBoxLayout *m_root = nullptr;
    QWidget *m_footer = nullptr;
    QList<HallSortOptionRow *> m_sortRows;
    HallOptionGrid *m_categoryGrid = nullptr;
    HallOptionGrid *m_presetGrid = nullptr;
    QBoxLayout *m_fieldsLayout = nullptr;
    QLineEdit *m_minimum = nullptr;
    QLineEdit *m_maximum = nullptr;
    bool m_footerInScroll = false;
};
