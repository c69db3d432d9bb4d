#pragma once

#include "api/home/home_content.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class ImageLoader;
class MessageTimelineImages;
class QVariantAnimation;

// The banner carousel of the home tab: one page per banner (its picture, a shade, the title and the page dots)
// with the page counter at the top right. While nobody touches it, it advances every 5 s on the given clock
// (after the last banner comes the first); a drag with the mouse, a horizontal wheel or the arrow keys move it
// by hand, and auto-advance waits until that move has settled. It stops while the carousel is hidden. The page
// the user or the timer settles on is reported through pageChanged(); the owner's selected index is followed
// by jumping. A click anywhere emits tapped().
class HomeActivityBanner final : public QWidget {
    Q_OBJECT

public:
    // The clock must outlive the carousel.
    explicit HomeActivityBanner(Clock &clock, QWidget *parent = nullptr);
    ~HomeActivityBanner() override;

    void setContent(const QList<HomeBanner> &banners, int selectedIndex);
    [[nodiscard]] QList<HomeBanner> banners() const { return m_banners; }
    [[nodiscard]] int selectedIndex() const { return m_selected; }
    // The page mostly in view.
    [[nodiscard]] int currentPage() const;
    [[nodiscard]] qreal position() const { return m_position; }
    [[nodiscard]] bool isAutoAdvanceArmed() const;
    [[nodiscard]] bool isDragging() const { return m_dragging; }
    // "2/3": the counter shown for the selected banner.
    [[nodiscard]] QString counterText() const;
    // Tests hand in their own picture loader; by default the nearest loader scope's.
    void setImageLoader(ImageLoader *loader);

    // The carousel's height for a width: the tallest title (at most two lines) plus 11 px, 8 and 48, at least
    // 140; 0 without banners.
    [[nodiscard]] static int heightFor(int width, const QList<HomeBanner> &banners);
    // Decode and disk-cache width of the pictures: the width in device pixels, rounded up, within 1 … 2048.
    [[nodiscard]] static int cacheWidthFor(int width, qreal devicePixelRatio);

    // Not a height-for-width widget: it fixes its own height whenever its width or banners change.
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    // A drag by hand, as the mouse does it: the timer stops at the start and is armed again once the page
    // has settled after the end.
    void beginDrag();
    void dragBy(qreal pixels);
    void endDrag();

Q_SIGNALS:
    void pageChanged(int index);
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void restartAutoPlay();
    void autoAdvance();
    void animateTo(qreal page, int durationMs, bool userMove);
    void setPosition(qreal position);
    void settled();
    void startIndicatorAnimation(int from);
    void paintPage(QPainter &painter, int index, const QRectF &rect);
    void fitHeight();
    [[nodiscard]] QSize decodeSize() const;

    Clock &m_clock;
    std::unique_ptr<ClockTimer> m_timer;
    MessageTimelineImages *m_images = nullptr;
    QList<HomeBanner> m_banners;
    int m_selected = 0;
    qreal m_position = 0;
    int m_reportedPage = 0;
    bool m_dragging = false;
    bool m_userMove = false;
    std::optional<QPointF> m_pressAt;
    qreal m_pressPosition = 0;
    bool m_pressMoved = false;
    QPointer<QVariantAnimation> m_animation;
    QPointer<QVariantAnimation> m_indicatorAnimation;
    int m_indicatorFrom = 0;
    qreal m_indicatorProgress = 1;
};
