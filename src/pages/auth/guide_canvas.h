#pragma once

#include "pages/auth/intro_guide_layout.h"
#include "pages/auth/intro_guide_pages.h"

#include <QWidget>

class GuideIllustration;
class GuideTitle;
class QAbstractButton;
class QBoxLayout;
class QScrollArea;

// One page of the intro guide laid out for the box it gets: the illustration area with the progress and
// "跳过" over it, the tilted title block below, and the "next" or "enter" button at the bottom right,
// all in a vertical scroll view of the page column's width.
class GuideCanvas final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kLastPage = 3;

    GuideCanvas(const GuidePageData &data, int index, QWidget *parent = nullptr);

    [[nodiscard]] int index() const { return m_index; }
    [[nodiscard]] const IntroGuideLayout &layout() const { return m_layout; }
    // How much larger the user's text settings draw text; above 1 the page turns compact.
    void setTextScale(qreal scale);

Q_SIGNALS:
    void skipRequested();
    void nextRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    void placeTopRow();

    int m_index;
    int m_pageTitleInset;
    qreal m_textScale = 1;
    IntroGuideLayout m_layout;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_column = nullptr;
    GuideIllustration *m_illustration = nullptr;
    QWidget *m_topRow = nullptr;
    GuideTitle *m_title = nullptr;
    QBoxLayout *m_bottomRow = nullptr;
};
