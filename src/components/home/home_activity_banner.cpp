/*
 * Shows banners as a strip of pages that scrolls sideways on a timer or by drag, wheel and arrow
 * keys. m_position is the scroll offset in pages and decides which pictures are drawn, while
 * m_selected is the owner's choice and drives the counter and the dots. When another page becomes
 * the nearest, pageChanged() is emitted; the owner has to answer with setContent() and the new
 * index, or counter and dots stay behind. m_dragging is held from the start of a user's move until
 * settled(), which keeps auto-advance off meanwhile.
 */
#include "components/home/home_activity_banner.h"

#include "components/common/image_loader_scope.h"
#include "components/common/nuvo_wrapped_text.h"
#include "components/home/home_image_address.h"
#include "components/home/home_image_placeholder.h"
#include "components/home/home_style.h"
#include "components/messages/message_timeline_images.h"
#include "utils/clock.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>

namespace {

constexpr qreal kBannerDragThreshold = 4;
constexpr int kBannerSettleMs = 180;

QFont bannerTitleFont()
{
    // Measuring in heightFor() and drawing in paintPage() share this font, since letter spacing
    // changes where a title wraps.
    const HomeStyle &style = HomeStyle::standard();
    QFont font = style.bannerTitle.font;
    font.setLetterSpacing(QFont::AbsoluteSpacing, style.bannerTitleLetterSpacing);
    return font;
}

// The title in at most two lines at that width, the second cut with "…"; released right after.
QStringList bannerTitleLines(const QString &title, const QFont &font, qreal width)
{
    QStringList lines;
    if (title.isEmpty())
        return lines;
    QTextLayout layout(title, font);
    layout.setTextOption(NuvoWrappedText::option());
    layout.beginLayout();
    int consumed = 0;
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == 1) {
            // The whole rest is handed over, so elidedText() cuts it when it is too wide and
            // returns a short rest unchanged.
            const QString rest = title.mid(line.textStart());
            lines << QFontMetrics(font).elidedText(rest, Qt::ElideRight, int(width));
        } else {
            lines << title.mid(line.textStart(), line.textLength());
        }
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    Q_UNUSED(consumed)
    return lines;
}

int bannerDotsWidth(int count)
{
    const HomeStyle &style = HomeStyle::standard();
    // Each dot brings its own gap, and the extra width of the active dot is counted once, so the
    // row keeps its width while that extra passes from one dot to another.
    return (style.dotWidth + style.dotGap) * count + (style.dotActiveWidth - style.dotWidth);
}

} // namespace

HomeActivityBanner::HomeActivityBanner(Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_timer(clock.createTimer())
    , m_images(new MessageTimelineImages(this))
{
    setObjectName(QStringLiteral("home-activity-banner"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_timer.get(), &ClockTimer::timeout, this, &HomeActivityBanner::autoAdvance);
    connect(m_images, &MessageTimelineImages::pictureReady, this, qOverload<>(&QWidget::update));
}

HomeActivityBanner::~HomeActivityBanner() = default;

void HomeActivityBanner::setImageLoader(ImageLoader *loader)
{
    m_images->setLoader(loader);
    update();
}

int HomeActivityBanner::heightFor(int width, const QList<HomeBanner> &banners)
{
    if (banners.isEmpty())
        return 0;
    const HomeStyle &style = HomeStyle::standard();
    const int count = int(banners.size());
    // The width left for the title beside the dots, with 12 * count + 14 in the place where
    // paintPage() subtracts bannerDotsWidth(): 50 px for three banners. The two have to agree, or
    // titles wrap differently from how they were measured. The floor of 1 keeps the width positive
    // in a very narrow widget.
    const qreal textWidth = std::max<qreal>(1, width - 2 * style.bannerSideInset - (12 * count + 14) - style.bannerTitleDotsGap);
    const QFont font = bannerTitleFont();
    const qreal lineHeight = QFontMetricsF(font).height();
    qreal tallest = 0;
    for (const HomeBanner &banner : banners)
        tallest = std::max(tallest, bannerTitleLines(banner.title, font, textWidth).size() * lineHeight);
    // Text does not scale beyond the platform font here, so "11 px scaled" stays 11.
    const qreal height = tallest + 11 + 8 + 48;
    return std::max(style.bannerMinHeight, int(std::ceil(height)));
}

int HomeActivityBanner::cacheWidthFor(int width, qreal devicePixelRatio)
{
    // Device pixels, rounded up: a width of 358 at a ratio of 1.5 gives 537, which is then held to
    // the cache limit.
    const int pixels = int(std::ceil(width * devicePixelRatio));
    return std::clamp(pixels, 1, HomeStyle::standard().bannerMaxCacheWidth);
}

int HomeActivityBanner::heightForWidth(int width) const
{
    return heightFor(width, m_banners);
}

QSize HomeActivityBanner::sizeHint() const
{
    // A width of 0 cannot tell how titles wrap, so 358 stands in for it.
    const int width = this->width() > 0 ? this->width() : 358;
    return { width, heightFor(width, m_banners) };
}

QSize HomeActivityBanner::minimumSizeHint() const
{
    return { 0, m_banners.isEmpty() ? 0 : HomeStyle::standard().bannerMinHeight };
}

int HomeActivityBanner::currentPage() const
{
    // The page nearest to the scroll offset: 1.4 gives 1 and 1.5 gives 2.
    return m_banners.isEmpty() ? 0 : std::clamp(int(std::lround(m_position)), 0, int(m_banners.size()) - 1);
}

bool HomeActivityBanner::isAutoAdvanceArmed() const
{
    return m_timer->isActive();
}

QString HomeActivityBanner::counterText() const
{
    if (m_banners.isEmpty())
        return {};
    const int selected = std::clamp(m_selected, 0, int(m_banners.size()) - 1);
    return QStringLiteral("%1/%2").arg(selected + 1).arg(m_banners.size());
}

void HomeActivityBanner::setContent(const QList<HomeBanner> &banners, int selectedIndex)
{
    const qsizetype previousCount = m_banners.size();
    const int previousSelected = m_selected;
    m_banners = banners;
    m_selected = selectedIndex;
    if (m_banners.isEmpty()) {
        m_timer->stop();
        if (m_animation)
            m_animation->stop();
        m_position = 0;
        m_reportedPage = 0;
    } else {
        const int wanted = std::clamp(selectedIndex, 0, int(m_banners.size()) - 1);
        // When the owner answers pageChanged() in mid-scroll, the nearest page already equals the
        // wanted one and the running animation goes on; a different index makes the strip jump.
        // The second test is for a shortened list: at offset 4 with three banners left and page 2
        // wanted, currentPage() is clamped to 2 and seems right, though the offset lies past the
        // end.
        if (currentPage() != wanted || m_position > m_banners.size() - 1) {
            if (m_animation)
                m_animation->stop();
            m_position = wanted;
            // Recorded here so that setPosition() does not report the owner's own jump back as a
            // page change.
            m_reportedPage = wanted;
        }
        if (previousSelected != selectedIndex && previousCount == m_banners.size())
            startIndicatorAnimation(std::clamp(previousSelected, 0, int(m_banners.size()) - 1));
    }
    // New data with the same number of banners leaves the running countdown alone.
    if (previousCount != m_banners.size())
        restartAutoPlay();
    fitHeight();
    updateGeometry();
    update();
}

void HomeActivityBanner::fitHeight()
{
    // Every page takes the height of the tallest title at the width given.
    const int wanted = heightFor(std::max(1, width()), m_banners);
    // setFixedHeight() can lead to resizeEvent(), which calls back here; leaving an equal height
    // alone ends that circle.
    if (wanted != minimumHeight() || wanted != maximumHeight())
        setFixedHeight(wanted);
}

void HomeActivityBanner::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitHeight();
}

void HomeActivityBanner::restartAutoPlay()
{
    // Stopping first makes the interval count from now, and leaves the timer off when one of the
    // conditions below fails.
    m_timer->stop();
    if (m_banners.size() >= 2 && !m_dragging && isVisible())
        m_timer->start(std::chrono::milliseconds(HomeStyle::standard().bannerAdvanceIntervalMs), true);
}

void HomeActivityBanner::autoAdvance()
{
    if (!isVisible() || m_banners.size() < 2)
        return;
    const int count = int(m_banners.size());
    const int current = std::clamp(int(std::lround(m_position)), 0, count - 1);
    // After the last page the strip scrolls back to the first over those between: with three
    // pages, going from 2 to 0 passes page 1, which can be reported on the way.
    animateTo((current + 1) % count, HomeStyle::standard().bannerAdvanceMs, false);
}

void HomeActivityBanner::animateTo(qreal page, int durationMs, bool userMove)
{
    // An animation stopped early does not emit finished(), so settled() is not run for it and the
    // new move takes over m_userMove. The new one starts at m_position, wherever the old one left
    // the strip.
    if (m_animation)
        m_animation->stop();
    m_userMove = userMove;
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(m_position);
    animation->setEndValue(page);
    animation->setDuration(durationMs);
    animation->setEasingCurve(userMove ? QEasingCurve::OutCubic : QEasingCurve::InOutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { setPosition(value.toReal()); });
    connect(animation, &QVariantAnimation::finished, this, &HomeActivityBanner::settled);
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void HomeActivityBanner::setPosition(qreal position)
{
    m_position = position;
    const int page = currentPage();
    if (page != m_reportedPage) {
        // Set before the signal, because a slot may call setContent() straight away, and that can
        // write m_reportedPage too.
        m_reportedPage = page;
        Q_EMIT pageChanged(page);
        if (!m_dragging)
            restartAutoPlay();
    }
    update();
}

void HomeActivityBanner::settled()
{
    // The end of a scroll that a drag (or a wheel or key move) started: auto-advance starts over from here.
    if (m_userMove) {
        m_userMove = false;
        m_dragging = false;
        restartAutoPlay();
    }
}

void HomeActivityBanner::beginDrag()
{
    if (m_banners.isEmpty())
        return;
    if (m_animation)
        m_animation->stop();
    m_dragging = true;
    m_timer->stop();
    m_pressPosition = m_position;
}

void HomeActivityBanner::dragBy(qreal pixels)
{
    if (!m_dragging || width() <= 0)
        return;
    const qreal last = qreal(m_banners.size() - 1);
    // The distance is counted from the start of the press, not from the last event. In a 400 px
    // widget, -100 from page 1 gives 1 + 0.25 = 1.25; the first and last page are hard stops.
    setPosition(std::clamp(m_pressPosition - pixels / width(), 0.0, last));
}

void HomeActivityBanner::endDrag()
{
    if (!m_dragging)
        return;
    // A move of a fifth of the width past the page it started from is enough to turn it.
    qreal target = std::round(m_position);
    const qreal moved = m_position - m_pressPosition;
    // From page 1, an offset of 1.25 rounds to 1 but has moved more than 0.2, so the target
    // becomes 2, while 1.15 goes back to 1. Past the middle, rounding has already turned the page
    // and nothing is added.
    if (std::abs(moved) > 0.2 && target == std::round(m_pressPosition))
        target = std::round(m_pressPosition) + (moved > 0 ? 1 : -1);
    target = std::clamp(target, 0.0, qreal(m_banners.size() - 1));
    animateTo(target, kBannerSettleMs, true);
}

void HomeActivityBanner::startIndicatorAnimation(int from)
{
    if (m_indicatorAnimation)
        m_indicatorAnimation->stop();
    m_indicatorFrom = from;
    m_indicatorProgress = 0;
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(HomeStyle::standard().bannerAnimationMs);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_indicatorProgress = value.toReal();
        update();
    });
    connect(animation, &QVariantAnimation::finished, this, [this] {
        m_indicatorProgress = 1;
        update();
    });
    m_indicatorAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void HomeActivityBanner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A loader set earlier through setImageLoader() is kept; the scope is asked just when there is
    // none.
    if (!m_images->loader())
        m_images->setLoader(ImageLoaderScope::loaderFor(this));
    restartAutoPlay();
}

void HomeActivityBanner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}

void HomeActivityBanner::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_banners.isEmpty())
        return QWidget::mousePressEvent(event);
    m_pressAt = event->position();
    m_pressMoved = false;
    event->accept();
}

void HomeActivityBanner::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressAt)
        return QWidget::mouseMoveEvent(event);
    const qreal dx = event->position().x() - m_pressAt->x();
    // Sideways movement alone starts a drag, so a press that wanders up or down and is released
    // inside still counts as a tap.
    if (!m_pressMoved && std::abs(dx) >= kBannerDragThreshold) {
        m_pressMoved = true;
        beginDrag();
    }
    if (m_pressMoved)
        dragBy(dx);
    event->accept();
}

void HomeActivityBanner::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressAt)
        return QWidget::mouseReleaseEvent(event);
    m_pressAt.reset();
    if (m_pressMoved)
        endDrag();
    else if (rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
    event->accept();
}

void HomeActivityBanner::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    // Mostly vertical scrolling goes to the base class, which ignores it, so that a scroll area
    // around the banner can take it.
    if (delta.x() == 0 || m_banners.size() < 2 || std::abs(delta.x()) < std::abs(delta.y()))
        return QWidget::wheelEvent(event);
    const qreal step = delta.x() < 0 ? 1 : -1;
    // Nothing is being dragged, but the flag holds the timer off until settled() clears it.
    m_dragging = true;
    m_timer->stop();
    // The step counts from the page nearest to the present offset: a second event at 0.3 aims at
    // page 1 again, one at 0.6 aims at page 2.
    animateTo(std::clamp(std::round(m_position) + step, 0.0, qreal(m_banners.size() - 1)), kBannerSettleMs, true);
    event->accept();
}

void HomeActivityBanner::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if ((key == Qt::Key_Left || key == Qt::Key_Right) && m_banners.size() >= 2) {
        m_dragging = true;
        m_timer->stop();
        const qreal step = key == Qt::Key_Right ? 1 : -1;
        animateTo(std::clamp(std::round(m_position) + step, 0.0, qreal(m_banners.size() - 1)), kBannerSettleMs, true);
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        Q_EMIT tapped();
        return;
    }
    QWidget::keyPressEvent(event);
}

QSize HomeActivityBanner::decodeSize() const
{
    const int width = cacheWidthFor(this->width() > 0 ? this->width() : 1, devicePixelRatioF());
    // Scaled to fit inside: the width bounds the decode for every usual banner shape.
    return { width, width * 4 };
}

void HomeActivityBanner::paintEvent(QPaintEvent *)
{
    if (m_banners.isEmpty())
        return;
    const HomeStyle &style = HomeStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), style.bannerRadius, style.bannerRadius);
    painter.setClipPath(clip);
    painter.fillRect(rect(), style.bannerBackground);
    const qreal w = width();
    const int first = int(std::floor(m_position));
    // At most two pages show at once. At offset 1.25 in a 400 px widget, page 1 is drawn at -100
    // and page 2 at 300; at exactly 1, page 2 would start at 400 and is skipped.
    for (int index = first; index <= first + 1; ++index) {
        if (index < 0 || index >= m_banners.size())
            continue;
        const QRectF page((index - m_position) * w, 0, w, height());
        if (page.right() <= 0 || page.left() >= w)
            continue;
        paintPage(painter, index, page);
    }
    // The counter stays put while the pages move.
    const QString text = counterText();
    const QFontMetrics counterMetrics(style.counter.font);
    const auto drawCounter = [&](const QString &label, qreal opacity) {
        const int textWidth = counterMetrics.horizontalAdvance(label);
        const QRectF box(w - style.counterRight - textWidth - 2 * style.counterHorizontalPadding, style.counterTop,
            textWidth + 2 * style.counterHorizontalPadding, counterMetrics.height() + 2 * style.counterVerticalPadding);
        painter.setOpacity(opacity);
        QPainterPath pill;
        pill.addRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.fillPath(pill, style.counterBackground);
        painter.setFont(style.counter.font);
        painter.setPen(style.counter.color);
        painter.drawText(box, Qt::AlignCenter, label);
        painter.setOpacity(1);
    };
    if (m_indicatorProgress < 1) {
        drawCounter(QStringLiteral("%1/%2").arg(m_indicatorFrom + 1).arg(m_banners.size()), 1 - m_indicatorProgress);
        drawCounter(text, m_indicatorProgress);
    } else {
        drawCounter(text, 1);
    }
}

void HomeActivityBanner::paintPage(QPainter &painter, int index, const QRectF &rect)
{
    const HomeStyle &style = HomeStyle::standard();
    const HomeBanner &banner = m_banners.at(index);
    // Asked for on each paint; the placeholder stands in until pictureReady() brings a repaint.
    const QImage image = m_images->loader() ? m_images->remote(HomeImageAddress::resolve(banner.imageUrl), decodeSize()) : QImage();
    if (image.isNull()) {
        HomeImagePlaceholder::paint(painter, rect, HomeImagePlaceholderVariant::Banner);
    } else {
        // Cover: the box filled, the picture cropped around its centre.
        const QSizeF scaled = QSizeF(image.size()).scaled(rect.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(rect.center().x() - scaled.width() / 2, rect.center().y() - scaled.height() / 2,
            scaled.width(), scaled.height());
        painter.save();
        // Intersecting keeps the rounded corners clipped by paintEvent(); replacing the clip would
        // square them off.
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.drawImage(target, image);
        painter.restore();
    }
    QLinearGradient shade(rect.topLeft(), rect.bottomLeft());
    // The same colour at zero alpha, so the shade fades in without a tint from another colour.
    QColor clear = style.bannerShade;
    clear.setAlpha(0);
    shade.setColorAt(0, clear);
    shade.setColorAt(style.bannerShadeStart, clear);
    shade.setColorAt(1, style.bannerShade);
    painter.fillRect(rect, shade);

    const int count = int(m_banners.size());
    const qreal dotsWidth = bannerDotsWidth(count);
    const qreal bottom = rect.bottom() - style.bannerBottomInset;
    const qreal textWidth = std::max<qreal>(1, rect.width() - 2 * style.bannerSideInset - dotsWidth - style.bannerTitleDotsGap);
    const QFont font = bannerTitleFont();
    const QStringList lines = bannerTitleLines(banner.title, font, textWidth);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(style.bannerTitle.color);
    // Titles stand on the bottom inset and grow upwards, so their last line ends level with the
    // dots.
    qreal y = bottom - lines.size() * metrics.height();
    for (const QString &line : lines) {
        painter.drawText(QRectF(rect.left() + style.bannerSideInset, y, textWidth, metrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += metrics.height();
    }
    const int selected = std::clamp(m_selected, 0, count - 1);
    qreal x = rect.right() - style.bannerSideInset - dotsWidth;
    for (int dot = 0; dot < count; ++dot) {
        // How far a dot has the active look: a quarter of the way through the fade the new dot has
        // 0.25 and the old one 0.75, so the widths still add up to dotsWidth.
        qreal activeShare = dot == selected ? 1 : 0;
        if (m_indicatorProgress < 1) {
            if (dot == selected)
                activeShare = m_indicatorProgress;
            else if (dot == m_indicatorFrom)
                activeShare = 1 - m_indicatorProgress;
        }
        const qreal dotWidth = style.dotWidth + (style.dotActiveWidth - style.dotWidth) * activeShare;
        x += style.dotGap;
        QColor colour = style.dotInactive;
        // Just the alpha moves between the two styles; red, green and blue stay those of
        // dotInactive.
        colour.setAlphaF(float(style.dotInactive.alphaF() + (style.dotActive.alphaF() - style.dotInactive.alphaF()) * activeShare));
        QPainterPath pill;
        const QRectF box(x, bottom - style.dotHeight, dotWidth, style.dotHeight);
        pill.addRoundedRect(box, style.dotHeight / 2.0, style.dotHeight / 2.0);
        painter.fillPath(pill, colour);
        x += dotWidth;
    }
}
