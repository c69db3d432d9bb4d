/*
 * Lays out a fixed-height bar with a brand label on the left and a search button on the right. The
 * constructor creates and styles both children, resizeEvent() places them for the current size,
 * and paintEvent() fills the background behind them. A click on the button leaves the widget as
 * searchRequested().
 */
#include "components/home/home_header.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/home/home_style.h"
#include "constants/theme/nuvo_theme.h"

#include <QLabel>
#include <QPainter>
#include <QToolButton>

HomeHeader::HomeHeader(QWidget *parent)
    : QWidget(parent)
{
    const HomeStyle &style = HomeStyle::standard();
    setFixedHeight(style.headerHeight);
    m_brand = new NuvoLabel(QStringLiteral("MaroVane"), this);
    m_brand->setObjectName(QStringLiteral("home-brand"));
    QFont font = style.brand.font;
    font.setLetterSpacing(QFont::AbsoluteSpacing, style.brandLetterSpacing);
    m_brand->setFont(font);
    QPalette palette = m_brand->palette();
    palette.setColor(QPalette::WindowText, style.brand.color);
    m_brand->setPalette(palette);
    m_brand->setTextFormat(Qt::PlainText);

    m_search = new QToolButton(this);
    m_search->setObjectName(QStringLiteral("home-search"));
    m_search->setToolTip(QStringLiteral("搜索"));
    m_search->setAccessibleName(QStringLiteral("搜索"));
    m_search->setAutoRaise(true);
    m_search->setCursor(Qt::PointingHandCursor);
    const NuvoTheme theme = NuvoTheme::light();
    m_search->setIcon(NuvoIcons::icon(NuvoIconShape::Search, theme.colors().text, style.searchIconSize));
    m_search->setIconSize(QSize(style.searchIconSize, style.searchIconSize));
    m_search->setFixedSize(style.searchTouchSize, style.searchTouchSize);
    connect(m_search, &QToolButton::clicked, this, &HomeHeader::searchRequested);
}

// The brand text is cut afresh from the full name, not from what the label shows, so it grows back
// when the bar widens.
void HomeHeader::resizeEvent(QResizeEvent *)
{
    const HomeStyle &style = HomeStyle::standard();
    // The shift is added after the right padding is taken off, so a positive one moves the button
    // into that padding: width 400, padding 16, button 48 and shift 12 would give x = 348.
    const int buttonX = width() - style.headerHorizontalPadding - style.searchTouchSize + style.searchShift;
    m_search->move(buttonX, (height() - style.searchTouchSize) / 2);
    // A bar narrower than the button and paddings would make this negative, hence the floor of 0.
    const int brandWidth = std::max(0, buttonX - style.headerHorizontalPadding);
    m_brand->setGeometry(style.headerHorizontalPadding, 0, brandWidth, height());
    // One line, cut with an ellipsis when the window is very narrow.
    m_brand->setText(m_brand->fontMetrics().elidedText(QStringLiteral("MaroVane"), Qt::ElideRight, brandWidth));
}

void HomeHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), HomeStyle::standard().cardSurface);
}
