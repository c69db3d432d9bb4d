/*
 * Shows a sample picture with a watermark drawn over it, following the given text and on/off
 * state. The picture and a painted layer above it are two children of equal size. The layer reads
 * text and state from the preview while painting, so setContent only has to store them and request
 * a repaint. The sizes of the mark come from markMetrics, which depends on the frame alone, and a
 * text too wide for the frame is shrunk, not cut.
 */
#include "components/post/post_watermark_preview.h"

#include "components/common/nuvo_network_image.h"
#include "components/post/post_watermark_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>

namespace {

// Draws the mark over the picture and the sheet colour outside the rounded corners; clicks pass through.
class PostWatermarkMarkLayer final : public QWidget {
public:
    explicit PostWatermarkMarkLayer(PostWatermarkPreview *preview)
        : QWidget(preview)
        , m_preview(preview)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("creator-watermark-preview-nickname"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const PostWatermarkStyle &style = PostWatermarkStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        QPainterPath frame;
        frame.addRoundedRect(QRectF(rect()), style.previewRadius, style.previewRadius);
        painter.fillPath(outside.subtracted(frame), style.previewCorner);
        // The corners above are painted in either state, so the picture stays rounded with the
        // mark off or its text empty.
        if (!m_preview->isMarkShown() || m_preview->watermarkText().isEmpty())
            return;

        const PostWatermarkPreview::MarkMetrics metrics = PostWatermarkPreview::markMetrics(QSizeF(size()));
        // Laid out at a reference size and scaled, so fractional font sizes are exact.
        constexpr int referencePixels = 100;
        QFont font = style.caption.font;
        font.setPixelSize(referencePixels);
        font.setWeight(QFont::DemiBold);
        QPainterPath text;
        text.addText(0, 0, font, m_preview->watermarkText());
        const QRectF bounds = text.boundingRect();
        qreal scale = metrics.fontSize / referencePixels;
        // One line that never wraps: scaled down as a whole when it is wider than the room.
        const qreal room = std::max<qreal>(1, width() - 2 * metrics.margin);
        // With a 360 px wide frame and 6.75 px margins the room is 346.5 px, so a mark 693 px wide
        // gets a factor of 0.5.
        const qreal fitted = bounds.width() * scale > room ? room / (bounds.width() * scale) : 1.0;
        scale *= fitted;
        QTransform placement;
        // Points are scaled first and then moved, so the offsets use the scaled bounds and the
        // right and bottom edges of the letters land on the margins.
        placement.translate(
            width() - metrics.margin - bounds.right() * scale, height() - metrics.margin - bounds.bottom() * scale);
        placement.scale(scale, scale);
        const QPainterPath placed = placement.map(text);
        QPen outline(style.markOutline, std::max(style.markStrokeMin, metrics.strokeWidth * fitted));
        outline.setJoinStyle(Qt::RoundJoin);
        // The stroke is centred on the letter edges. Filling afterwards lays the fill over its
        // inner half; the other order would make the letters look thinner.
        painter.strokePath(placed, outline);
        painter.fillPath(placed, style.markFill);
    }

private:
    PostWatermarkPreview *m_preview;
};

} // namespace

PostWatermarkPreview::PostWatermarkPreview(QString watermarkText, bool enabled, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("creator-watermark-preview"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    NuvoNetworkImageOptions options;
    options.fit = NuvoBoxFit::Cover;
    m_picture = new NuvoNetworkImage(options, this);
    m_picture->setUrl(kSamplePicture);
    m_mark = new PostWatermarkMarkLayer(this);
    // Must come after m_mark is created, since setContent uses it unchecked.
    setContent(watermarkText, enabled);
}

void PostWatermarkPreview::setContent(const QString &watermarkText, bool enabled)
{
    m_text = watermarkText;
    m_enabled = enabled;
    m_mark->setAccessibleName(enabled ? QStringLiteral("水印：") + watermarkText : QString());
    m_mark->update();
}

PostWatermarkPreview::MarkMetrics PostWatermarkPreview::markMetrics(const QSizeF &frame)
{
    const PostWatermarkStyle &style = PostWatermarkStyle::standard();
    const qreal side = std::min(frame.width(), frame.height());
    MarkMetrics metrics;
    // A 360 by 270 frame has a side of 270: font 9.45, margin 6.75, and a stroke of 0.85 that is
    // raised to the minimum of 1.
    metrics.fontSize = std::clamp(style.markFontFactor * side, style.markFontMin, style.markFontMax);
    metrics.margin = std::max(style.markMarginMin, style.markMarginFactor * side);
    metrics.strokeWidth = std::max(style.markStrokeMin, style.markStrokeFactor * metrics.fontSize);
    return metrics;
}

int PostWatermarkPreview::heightForWidth(int width) const
{
    // Multiplying first keeps the fraction to the end: 362 gives 1086 / 4 = 271, while dividing
    // first would give 270.
    return width * 3 / 4;
}

QSize PostWatermarkPreview::sizeHint() const
{
    const int width = PostWatermarkStyle::standard().previewHintWidth;
    return QSize(width, heightForWidth(width));
}

void PostWatermarkPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout manages the children, so both follow the frame here, and the mark is kept on top
    // of the picture.
    m_picture->setGeometry(rect());
    m_mark->setGeometry(rect());
    m_mark->raise();
}
