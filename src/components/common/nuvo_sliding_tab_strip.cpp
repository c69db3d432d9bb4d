/*
 * Measures the labels, places one button per label on a wide row, and slides that row under the
 * strip to scroll it. Changes of labels, options, controller, page position or width end in
 * relayout(), which sizes the row, the tabs and the underline and then calls setScroll() to clamp
 * the offset and update the edge hints. Tab clicks only emit tabSelected; the selection moves when
 * the owner calls setSelectedIndex(), which also queues a centring scroll. The row must have its
 * new width before any scrolling, because maxScroll() is read from it.
 */
#include "components/common/nuvo_sliding_tab_strip.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_page_controller.h"
#include "components/common/nuvo_tab_style.h"

#include <QAbstractButton>
#include <QEasingCurve>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// One tab: its label centred on one line, in a colour between unselected and selected.
class SlidingTab final : public QAbstractButton {
public:
    SlidingTab(const QString &label, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

    void setEmphasis(qreal emphasis)
    {
        // The +1 on both sides is needed because qFuzzyCompare is a relative test and does not
        // work when a value is 0, the usual emphasis of an unselected tab.
        if (qFuzzyCompare(emphasis + 1, m_emphasis + 1))
            return;
        m_emphasis = emphasis;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font());
        painter.setPen(NuvoTabStyle::standard().labelColor(m_emphasis));
        painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, text());
    }

private:
    qreal m_emphasis = 0;
};

class Underline final : public QWidget {
public:
    explicit Underline(QWidget *parent)
        : QWidget(parent)
    {
        // The underline lies over the bottom of the tabs, so clicks have to pass through it to the
        // button below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), NuvoTabStyle::standard().selected); }
};

// The hint at an edge with more tabs beyond it: the tabs fade into the bar under a small chevron.
class SlidingTabMoreHint final : public QAbstractButton {
public:
    SlidingTabMoreHint(bool atEnd, QWidget *parent)
        : QAbstractButton(parent)
        , m_atEnd(atEnd)
    {
        setObjectName(atEnd ? QStringLiteral("nuvo_sliding_tab_more_end") : QStringLiteral("nuvo_sliding_tab_more_start"));
        setAccessibleName(atEnd ? QStringLiteral("后面还有标签") : QStringLiteral("前面还有标签"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        // Stays hidden until setScroll() finds something to scroll to on this side.
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const NuvoTabStyle &style = NuvoTabStyle::standard();
        QPainter painter(this);
        QColor clear = style.moreFade;
        clear.setAlpha(0);
        // Runs from the inner side to the outer edge, so the start hint has its direction
        // reversed. At a width of 36 the colour is solid from about 20 px on, and the end hint's
        // 16 px chevron spans 18 to 34.
        QLinearGradient fade(QPointF(m_atEnd ? 0 : width(), 0), QPointF(m_atEnd ? width() : 0, 0));
        fade.setColorAt(0, clear);
        fade.setColorAt(0.55, style.moreFade);
        fade.setColorAt(1, style.moreFade);
        painter.fillRect(rect(), fade);
        const int size = style.moreChevronSize;
        const QRectF chevron(m_atEnd ? width() - size - 2 : 2, (height() - size) / 2.0, size, size);
        NuvoIcons::paint(painter, m_atEnd ? NuvoIconShape::ChevronRight : NuvoIconShape::ChevronLeft, chevron, style.moreChevron);
    }

private:
    bool m_atEnd;
};

} // namespace

NuvoSlidingTabStrip::NuvoSlidingTabStrip(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_row = new QWidget(this);
    m_indicator = new Underline(m_row);
    m_indicator->setObjectName(QStringLiteral("nuvo_sliding_tab_indicator"));
    m_startHint = new SlidingTabMoreHint(false, this);
    m_endHint = new SlidingTabMoreHint(true, this);
    // The hints are stored as QWidget pointers; the cast is valid because both objects are
    // SlidingTabMoreHint buttons.
    connect(static_cast<QAbstractButton *>(m_startHint), &QAbstractButton::clicked, this, [this] { scrollByPage(-1); });
    connect(static_cast<QAbstractButton *>(m_endHint), &QAbstractButton::clicked, this, [this] { scrollByPage(1); });
    // With no labels the strip is an empty box of no size.
    setFixedHeight(0);
}

void NuvoSlidingTabStrip::setLabels(const QStringList &labels)
{
    if (labels == m_labels)
        return;
    m_labels = labels;
    rebuildTabs();
}

// The index is not range-checked here: position() clamps it for drawing, and reveal() and
// keepInView() ignore one outside the labels.
void NuvoSlidingTabStrip::setSelectedIndex(int index)
{
    if (index == m_selected)
        return;
    m_selected = index;
    relayout();
    scheduleReveal();
}

void NuvoSlidingTabStrip::setController(NuvoPageController *controller)
{
    if (controller == m_controller)
        return;
    // Drops the old controller's connection, or its moves would go on triggering layouts here.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    // Rebuilt on every position change, and never by itself without a controller.
    if (controller)
        connect(controller, &NuvoPageController::positionChanged, this, [this] { relayout(); });
    relayout();
}

void NuvoSlidingTabStrip::setOptions(const NuvoTabStripOptions &options)
{
    m_options = options;
    // Must come before relayout(), which takes the height of the tabs and underline from height().
    setFixedHeight(m_labels.isEmpty() ? 0 : int(std::lround(options.height)));
    for (QAbstractButton *tab : std::as_const(m_tabs))
        tab->setFont(labelFont());
    updateGeometry();
    relayout();
}

QFont NuvoSlidingTabStrip::labelFont() const
{
    QFont font = NuvoTabStyle::standard().labelFont;
    // Whole pixels: size 14 at scale 1.3 gives 18.2, so 18. Tabs are measured and drawn with this
    // same font, which keeps their widths right.
    font.setPixelSize(int(std::lround(m_options.fontSize * m_options.textScale)));
    return font;
}

NuvoTabStripLayout NuvoSlidingTabStrip::currentLayout() const
{
    const QFontMetricsF metrics(labelFont());
    QList<qreal> widths;
    widths.reserve(m_labels.size());
    for (const QString &label : m_labels)
        widths.append(metrics.horizontalAdvance(label));
    return NuvoTabStripLayout::compute(widths, width(), m_options);
}

// The controller's page wins when it has one; otherwise the selected index is used. With three
// tabs, page 1.4 stays 1.4 and 2.3 becomes 2; with no labels the result is 0.
qreal NuvoSlidingTabStrip::position() const
{
    const qreal last = std::max<qreal>(0, qreal(m_labels.size() - 1));
    const std::optional<qreal> page = m_controller ? m_controller->page() : std::nullopt;
    return std::clamp<qreal>(page.value_or(m_selected), 0, last);
}

QAbstractButton *NuvoSlidingTabStrip::tab(int index) const
{
    return index >= 0 && index < m_tabs.size() ? m_tabs.at(index) : nullptr;
}

QSize NuvoSlidingTabStrip::sizeHint() const
{
    if (m_labels.isEmpty())
        return { 0, 0 };
    // Uses total() and not rowWidth(), which is at least the available width and would make the
    // hint no smaller than the current width.
    const NuvoTabStripLayout layout = currentLayout();
    return { qCeil(layout.total() + m_options.paddingLeft + m_options.paddingRight),
        int(std::lround(m_options.height)) };
}

QSize NuvoSlidingTabStrip::minimumSizeHint() const
{
    // A minimum width of 0 lets a parent layout make the strip narrower than its tabs, which then
    // scroll.
    return { 0, m_labels.isEmpty() ? 0 : int(std::lround(m_options.height)) };
}

void NuvoSlidingTabStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
    // A narrower strip must not hide the selected tab (a link may open the last one before the window has its size).
    if (!m_revealAnimation)
        keepInView(m_selected);
}

void NuvoSlidingTabStrip::wheelEvent(QWheelEvent *event)
{
    // With nothing to scroll the event is ignored, so that a scrolling parent can take it.
    if (maxScroll() <= 0) {
        event->ignore();
        return;
    }
    // A plain mouse wheel scrolls the row sideways as well.
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 2 : event->pixelDelta();
    // Sideways movement is preferred to vertical. A wheel step with an angle delta of 120 becomes
    // 60 px, and a positive delta moves back towards the first tab.
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    setScroll(m_scroll - step);
    event->accept();
}

void NuvoSlidingTabStrip::rebuildTabs()
{
    qDeleteAll(m_tabs);
    m_tabs.clear();
    for (qsizetype i = 0; i < m_labels.size(); ++i) {
        auto *tab = new SlidingTab(m_labels.at(i), m_row);
        tab->setObjectName(QStringLiteral("nuvo_sliding_tab_%1").arg(i));
        tab->setFont(labelFont());
        // Captures i by value, so each button reports its own index; m_selected is left alone.
        connect(tab, &QAbstractButton::clicked, this, [this, i] { Q_EMIT tabSelected(int(i)); });
        // Child widgets added to a parent that is already visible stay hidden until shown.
        tab->show();
        m_tabs.append(tab);
    }
    // The underline was created before these tabs, and newer siblings stack above older ones.
    m_indicator->raise();
    setFixedHeight(m_labels.isEmpty() ? 0 : int(std::lround(m_options.height)));
    updateGeometry();
    relayout();
    scheduleReveal();
}

// Recomputes all geometry from the current width, options and position; it runs on every step of a
// page swipe, so it reuses the existing buttons.
void NuvoSlidingTabStrip::relayout()
{
    const bool empty = m_labels.isEmpty();
    m_row->setVisible(!empty);
    if (empty) {
        m_startHint->hide();
        m_endHint->hide();
        return;
    }
    const NuvoTabStripLayout layout = currentLayout();
    const int h = height();
    const qreal start = m_options.paddingLeft;
    m_row->setGeometry(-m_scroll, 0, qCeil(start + layout.rowWidth() + m_options.paddingRight), h);

    const qreal p = position();
    for (qsizetype i = 0; i < m_tabs.size(); ++i) {
        // Rounds both edges and subtracts, instead of rounding the width by itself. Left 10.4 with
        // width 20.4 gives 10 to 31, so the right edge stays within half a pixel of its exact
        // place.
        const int left = int(std::lround(start + layout.left(i)));
        const int right = int(std::lround(start + layout.left(i) + layout.width(i)));
        m_tabs.at(i)->setGeometry(left, 0, right - left, h);
        static_cast<SlidingTab *>(m_tabs.at(i))->setEmphasis(NuvoTabStripLayout::emphasis(p, i));
    }
    const NuvoTabStripLayout::Indicator line = layout.indicator(p);
    const int thickness = NuvoTabStyle::standard().indicatorHeight;
    // With padding 16, centre 50 and width 24 the line runs from 54 to 78; in a strip 48 high and
    // a thickness of 2 it sits at y 46.
    const int left = int(std::lround(start + line.centre - line.width / 2));
    const int right = int(std::lround(start + line.centre + line.width / 2));
    m_indicator->setGeometry(left, h - thickness, right - left, thickness);
    // Reapplies the same offset because the row's width may have changed: this clamps it to the
    // new range and refreshes the hints.
    setScroll(m_scroll);
}

void NuvoSlidingTabStrip::scheduleReveal()
{
    // After the current frame, once the new layout is in place.
    QTimer::singleShot(0, this, [this] { reveal(); });
}

// Centres the selected tab as of when the timer fires. A tab centred at 500 in a strip 300 wide
// asks for offset 350, then limited to the scroll range, so the first and last tabs may stay off
// centre.
void NuvoSlidingTabStrip::reveal()
{
    if (m_selected < 0 || m_selected >= m_labels.size() || maxScroll() <= 0)
        return;
    const NuvoTabStripLayout layout = currentLayout();
    const qreal centre = m_options.paddingLeft + layout.centre(m_selected);
    animateScroll(std::clamp(int(std::lround(centre - width() / 2.0)), 0, maxScroll()));
}

void NuvoSlidingTabStrip::animateScroll(int target)
{
    // Two running animations would both write the offset. The new one starts from m_scroll, so it
    // goes on from where the stopped one was.
    if (m_revealAnimation)
        m_revealAnimation->stop();
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(m_scroll);
    animation->setEndValue(target);
    animation->setDuration(int(NuvoTabStyle::standard().revealDuration.count()));
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setScroll(v.toInt()); });
    m_revealAnimation = animation;
    // The finished animation deletes itself, which clears the QPointer; resizeEvent() relies on
    // that to tell whether one is still running.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void NuvoSlidingTabStrip::keepInView(int index)
{
    if (index < 0 || index >= m_labels.size() || maxScroll() <= 0)
        return;
    const NuvoTabStripLayout layout = currentLayout();
    const int hint = NuvoTabStyle::standard().moreHintWidth;
    const int left = int(std::floor(m_options.paddingLeft + layout.left(index)));
    const int right = int(std::ceil(m_options.paddingLeft + layout.left(index) + layout.width(index)));
    // In a strip 300 wide with hints of 36, a tab from 280 to 340 at offset 0 needs 340 + 36 - 300
    // = 76. The left edge is tested last, so it wins when the tab is too wide to fit between the
    // hints.
    int target = m_scroll;
    if (right + hint > target + width())
        target = right + hint - width();
    if (left - hint < target)
        target = left - hint;
    setScroll(target);
}

void NuvoSlidingTabStrip::scrollByPage(int direction)
{
    // A page leaves out both hint widths, so tabs that were under a hint come into clear view: 300
    // wide moves by 228. The minimum of 1 keeps the step positive in a very narrow strip.
    const int page = std::max(1, width() - 2 * NuvoTabStyle::standard().moreHintWidth);
    animateScroll(std::clamp(m_scroll + direction * page, 0, maxScroll()));
}

// The one place that writes m_scroll, so the offset, the row's position and the hints stay in
// step. The start hint hides at offset 0 and the end hint at maxScroll().
void NuvoSlidingTabStrip::setScroll(int offset)
{
    const int clamped = std::clamp(offset, 0, std::max(0, maxScroll()));
    m_scroll = clamped;
    m_row->move(-clamped, 0);
    const int hint = NuvoTabStyle::standard().moreHintWidth;
    m_startHint->setGeometry(0, 0, std::min(hint, width()), height());
    m_endHint->setGeometry(std::max(0, width() - hint), 0, std::min(hint, width()), height());
    m_startHint->setVisible(!m_labels.isEmpty() && clamped > 0);
    m_endHint->setVisible(!m_labels.isEmpty() && clamped < maxScroll());
    m_startHint->raise();
    m_endHint->raise();
}

int NuvoSlidingTabStrip::maxScroll() const
{
    return std::max(0, m_row->width() - width());
}
