#pragma once

#include "components/common/nuvo_tab_strip_layout.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class NuvoPageController;
class QAbstractButton;
class QVariantAnimation;

// A horizontally scrolling row of text tabs with an underline. With a controller attached to a page view the
// labels' colours and the underline follow the page position continuously while it moves; otherwise they
// show selectedIndex. Tapping a tab only reports it (tabSelected): the owner decides what changes. When the row
// scrolls, each edge with more tabs beyond it fades out under a chevron ("nuvo_sliding_tab_more_start" and
// "_end", which scroll that way when tapped), and the selected tab is kept wholly in view, also after a resize.
class NuvoSlidingTabStrip final : public QWidget {
    Q_OBJECT

public:
    explicit NuvoSlidingTabStrip(QWidget *parent = nullptr);

    void setLabels(const QStringList &labels);
    [[nodiscard]] QStringList labels() const { return m_labels; }
    void setSelectedIndex(int index);
    [[nodiscard]] int selectedIndex() const { return m_selected; }
    // Not owned.
    void setController(NuvoPageController *controller);
    void setOptions(const NuvoTabStripOptions &options);
    [[nodiscard]] const NuvoTabStripOptions &options() const { return m_options; }

    // The layout for the current width, and the position the strip shows.
    [[nodiscard]] NuvoTabStripLayout currentLayout() const;
    [[nodiscard]] qreal position() const;
    [[nodiscard]] QAbstractButton *tab(int index) const;
    [[nodiscard]] QWidget *indicator() const { return m_indicator; }
    [[nodiscard]] int scrollOffset() const { return m_scroll; }
    // The edge hints; each shows only while there is more to scroll on its side.
    [[nodiscard]] QWidget *startHint() const { return m_startHint; }
    [[nodiscard]] QWidget *endHint() const { return m_endHint; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    void tabSelected(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void rebuildTabs();
    void relayout();
    void scheduleReveal();
    void reveal();
    void setScroll(int offset);
    void animateScroll(int target);
    // Scrolls the least that shows the tab whole, clear of the hints.
    void keepInView(int index);
    void scrollByPage(int direction);
    [[nodiscard]] int maxScroll() const;
    [[nodiscard]] QFont labelFont() const;

    QStringList m_labels;
    int m_selected = 0;
    QPointer<NuvoPageController> m_controller;
    NuvoTabStripOptions m_options;
    QWidget *m_row = nullptr;
    QList<QAbstractButton *> m_tabs;
    QWidget *m_indicator = nullptr;
    QWidget *m_startHint = nullptr;
    QWidget *m_endHint = nullptr;
    int m_scroll = 0;
    QPointer<QVariantAnimation> m_revealAnimation;
};
