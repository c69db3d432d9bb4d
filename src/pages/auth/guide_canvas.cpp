/*
 * Builds one guide page inside a scroll view and fits it to the widget's size. The constructor
 * creates the parts that depend on the page index; relayout() then computes an IntroGuideLayout
 * from size, text scale and title inset and applies it to them. It runs again on each resize and
 * on a changed text scale. Clicks leave the page only as skipRequested() and nextRequested().
 */
#include "pages/auth/guide_canvas.h"

#include "pages/auth/guide_illustration.h"
#include "pages/auth/guide_next_button.h"
#include "pages/auth/guide_progress.h"
#include "pages/auth/guide_title.h"
#include "pages/auth/intro_guide_style.h"

#include <QBoxLayout>
#include <QGraphicsDropShadowEffect>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

namespace {

// Gives each page's widgets their own object names: "intro-guide-page-" with 2 becomes
// "intro-guide-page-2".
QString keyed(const char *prefix, int index)
{
    return QLatin1String(prefix) + QString::number(index);
}

} // namespace

GuideCanvas::GuideCanvas(const GuidePageData &data, int index, QWidget *parent)
    : QWidget(parent)
    , m_index(index)
    , m_pageTitleInset(data.titleSideInset)
{
    const IntroGuideStyle &style = IntroGuideStyle::standard();

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(keyed("intro-guide-scroll-", index));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The column scrolls by wheel and touchpad; a bar would cut into the picture's edge.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the holder grow to the viewport, so the stretch in a short column can push the button
    // to the bottom; taller content still scrolls.
    m_scroll->setWidgetResizable(true);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);

    // The holder centres the column of the page's width at the top of the scroll view.
    auto *holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto *centring = new QHBoxLayout(holder);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->addStretch();
    m_column = new QWidget(holder);
    m_column->setObjectName(keyed("intro-guide-page-", index));
    centring->addWidget(m_column);
    centring->addStretch();
    m_scroll->setWidget(holder);
    // setWidget() makes the widget paint its own background; the gradient behind must show through.
    holder->setAutoFillBackground(false);

    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Created without a parent; adding it to the layout makes it a child of m_column, as with the
    // title.
    m_illustration = new GuideIllustration(data.illustrationAsset, data.illustrationRect, data.illustrationAlignment);
    m_illustration->setObjectName(keyed("intro-guide-illustration-", index));
    column->addWidget(m_illustration);

    // The top row floats over the illustration area.
    m_topRow = new QWidget(m_column);
    auto *top = new QHBoxLayout(m_topRow);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(style.topRowGap);
    // The first page has no progress, so the count starts one page later: page 1 shows step 0 and
    // page 3 shows step 2.
    if (index == 0) {
        top->addStretch();
    } else {
        auto *progress = new GuideProgress(index - 1, m_topRow);
        progress->setObjectName(keyed("intro-guide-progress-", index));
        top->addWidget(progress, 0, Qt::AlignVCenter);
        top->addStretch();
    }
    auto *skip = new QPushButton(QStringLiteral("跳过"), m_topRow);
    skip->setObjectName(keyed("intro-guide-skip-", index));
    skip->setCursor(Qt::PointingHandCursor);
    skip->setStyleSheet(style.skipStyleSheet());
    top->addWidget(skip, 0, Qt::AlignVCenter);
    connect(skip, &QPushButton::clicked, this, &GuideCanvas::skipRequested);

    m_title = new GuideTitle(data.titleLines, data.subtitle);
    m_title->setObjectName(keyed("intro-guide-title-", index));
    column->addWidget(m_title);
    column->addStretch(1);

    m_bottomRow = new QHBoxLayout;
    m_bottomRow->setContentsMargins(style.bottomSideInset, style.bottomTopInset, style.bottomSideInset, style.bottomInset);
    m_bottomRow->addStretch();
    // The last page swaps the round button for "立即进入", yet both emit nextRequested(), so the
    // receiver must tell the pages apart by index().
    if (index == kLastPage) {
        auto *enter = new QPushButton(QStringLiteral("立即进入"));
        enter->setObjectName(QStringLiteral("intro-guide-enter"));
        enter->setCursor(Qt::PointingHandCursor);
        enter->setStyleSheet(style.enterStyleSheet());
        auto *shadow = new QGraphicsDropShadowEffect(enter);
        shadow->setColor(style.buttonShadow);
        shadow->setBlurRadius(style.buttonShadowBlur);
        shadow->setOffset(0, style.buttonShadowOffset);
        enter->setGraphicsEffect(shadow);
        m_bottomRow->addWidget(enter);
        connect(enter, &QPushButton::clicked, this, &GuideCanvas::nextRequested);
    } else {
        auto *next = new GuideNextButton;
        next->setObjectName(keyed("intro-guide-next-", index));
        next->setToolTip(QStringLiteral("下一页"));
        next->setAccessibleName(QStringLiteral("下一页"));
        m_bottomRow->addWidget(next);
        connect(next, &QAbstractButton::clicked, this, &GuideCanvas::nextRequested);
    }
    // Puts the row under the column's layout, which also makes the button a child of m_column.
    column->addLayout(m_bottomRow);

    // Comes last because relayout() touches the column, illustration, title and top row. The size
    // is provisional here; resizeEvent() repeats the work with the real one.
    relayout();
}

void GuideCanvas::setTextScale(qreal scale)
{
    if (qFuzzyCompare(scale, m_textScale))
        return;
    m_textScale = scale;
    relayout();
}

void GuideCanvas::resizeEvent(QResizeEvent *)
{
    // The scroll view is in no layout, so it has to be sized by hand.
    m_scroll->setGeometry(rect());
    relayout();
}

void GuideCanvas::relayout()
{
    const IntroGuideStyle &style = IntroGuideStyle::standard();
    // Must precede the lines below and placeTopRow(), which read m_layout.
    m_layout = IntroGuideLayout::compute(style, QSizeF(size()), m_textScale, m_pageTitleInset);
    // Rounds down so the column does not exceed the computed width: 360.7 becomes 360.
    m_column->setFixedWidth(int(std::floor(m_layout.width)));
    m_illustration->setFixedHeight(int(std::round(m_layout.illustrationHeight)));
    m_title->setInsets(m_layout.titleSideInset, style.titleBlockVerticalInset);
    m_title->setTilted(m_layout.titleTilted);
    placeTopRow();
}

void GuideCanvas::placeTopRow()
{
    const IntroGuideStyle &style = IntroGuideStyle::standard();
    // Uses the taller of the content and the style's button height, so larger text can raise the
    // row but small text cannot shrink it.
    const int rowHeight = std::max(m_topRow->sizeHint().height(), style.skipButtonHeight);
    // The position is relative to m_column. A width of 360.7 with a side inset of 20 leaves 320; a
    // column narrower than both insets gives 0 instead of a negative width.
    m_topRow->setGeometry(style.topRowSideInset, m_layout.topRowTop,
        std::max(0, int(std::floor(m_layout.width)) - 2 * style.topRowSideInset), rowHeight);
    m_topRow->raise();
}
