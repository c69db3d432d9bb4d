/*
 * Paints a share link as a poster: brand row, label, picture, title, summary, counts, author and
 * QR code. The constructor decides whether there is a picture and sets its size limits; showEvent
 * gives it its address, and the loaded signal asks for a repaint. paintEvent scales the painter to
 * the widget and calls paintPoster, which works in the fixed canvas units of SharePosterStyle.
 * paintPoster measures the texts from the bottom up, and paintHero gets the height that is left.
 * posterTextHeight and drawPosterText have to wrap alike, since one reserves the room that the
 * other fills.
 */
#include "components/share/share_poster_canvas.h"

#include "components/common/nuvo_network_image.h"
#include "components/common/nuvo_wrapped_text.h"
#include "components/share/share_poster_style.h"
#include "constants/theme/nuvo_theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>

namespace {

// The brand row draws the whole name and puts its first character in the badge.
constexpr QLatin1StringView kPosterProductName("MaroVane");

QFont posterFont(int pixelSize, int weight)
{
    static const QFont base = [] {
        const NuvoTheme theme = NuvoTheme::light();
        return theme.text(NuvoTextRole::BodyMedium).font;
    }();
    QFont font = base;
    // Pixels of the unscaled canvas, so the text grows with the painter's scale like the rest of
    // the poster.
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    return font;
}

// Wraps the text to at most maxLines lines of the width, the last one elided; gives the height it takes.
qreal posterTextHeight(const QString &text, const QFont &font, qreal width, int maxLines, qreal lineHeight)
{
    if (text.isEmpty())
        return 0;
    QTextLayout layout(text, font);
    layout.setTextOption(NuvoWrappedText::option());
    layout.beginLayout();
    int lines = 0;
    // Stops at maxLines: a text of three lines with a limit of 2 and a line height of 19.5 gives
    // 39, while a shorter text takes just the lines it has.
    while (lines < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines * lineHeight;
}

void drawPosterText(QPainter &painter, const QString &text, const QFont &font, const QColor &colour,
    const QRectF &box, int maxLines, qreal lineHeight)
{
    if (text.isEmpty())
        return;
    QTextLayout layout(text, font);
    layout.setTextOption(NuvoWrappedText::option());
    layout.beginLayout();
    QList<QTextLine> lines;
    // Lays out the whole text, past maxLines, because the surplus tells whether the last visible
    // line needs an ellipsis.
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(box.width());
        lines.append(line);
    }
    layout.endLayout();
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    const QFontMetricsF metrics(font);
    // Centres the font's own height in the line: a line of 27.6 and a font 25.6 high leave 1
    // above. It turns negative when the font is taller than the line.
    const qreal leading = (lineHeight - metrics.height()) / 2;
    for (int i = 0; i < std::min(int(lines.size()), maxLines); ++i) {
        const QTextLine &line = lines.at(i);
        const qreal top = box.top() + i * lineHeight + leading;
        // True when text is left over after the last visible line. With 4 lines and a limit of 2,
        // the second one then takes all text from its start to the end and is elided; simplified()
        // turns line breaks in it into spaces.
        const bool last = i == maxLines - 1 && lines.size() > maxLines;
        QString segment = text.mid(line.textStart(), last ? -1 : line.textLength());
        if (last)
            segment = metrics.elidedText(segment.simplified(), Qt::ElideRight, box.width());
        else if (segment.endsWith(u'\n'))
            segment.chop(1);
        painter.drawText(QPointF(box.left(), top + metrics.ascent()), segment);
    }
    painter.restore();
}

} // namespace

// m_qr reads m_link because the parameter has been moved from by then; this needs m_link to be
// declared before m_qr.
SharePosterCanvas::SharePosterCanvas(ShareLink link, QWidget *parent)
    : QWidget(parent)
    , m_link(std::move(link))
    , m_qr(m_link.shareUrl)
{
    setObjectName(QStringLiteral("share-poster-canvas"));
    const SharePresentation &presentation = m_link.presentation;
    // Without an image address, or for a restricted link, m_picture stays null, which paintHero
    // tells apart from a picture still loading.
    if (!presentation.imageUrl.isEmpty() && !m_link.restricted()) {
        m_creatorAvatar = m_link.target.type == QStringLiteral("creator");
        NuvoNetworkImageOptions options;
        options.directDecode = true;
        if (m_creatorAvatar) {
            options.cacheWidth = 256;
            options.cacheHeight = 256;
            options.maxDiskWidth = 512;
            options.maxDiskHeight = 512;
        } else {
            options.cacheWidth = 1080;
            options.maxDiskWidth = 1080;
        }
        // Never shown itself: the poster paints its picture, so preview and capture are one drawing.
        m_picture = new NuvoNetworkImage(options, this);
        m_picture->hide();
        // Without this repaint the poster would keep the hero it painted before the image came.
        connect(m_picture, &NuvoNetworkImage::loaded, this, qOverload<>(&QWidget::update));
    }
}

void SharePosterCanvas::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Started once shown, so the picture comes from the loader of the window the poster sits in.
    if (m_picture && m_picture->address().isEmpty()) {
        const SharePresentation &presentation = m_link.presentation;
        // Once set, the address keeps the test above from passing again on a later show. A creator
        // without an avatar address falls back to the image.
        m_picture->setUrl(m_creatorAvatar && !presentation.avatarUrl.isEmpty() ? presentation.avatarUrl
                                                                                : presentation.imageUrl);
    }
}

QSize SharePosterCanvas::sizeHint() const
{
    const SharePosterStyle &style = SharePosterStyle::standard();
    return { style.canvasWidth, style.canvasHeight };
}

void SharePosterCanvas::paintEvent(QPaintEvent *)
{
    const SharePosterStyle &style = SharePosterStyle::standard();
    QPainter painter(this);
    if (m_cornerRadius > 0) {
        // Clipped before scaling, so the radius counts in widget pixels rather than canvas units.
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipPath(clip);
    }
    // Each axis is scaled by itself: a widget of twice the canvas size gets 2 and 2, while other
    // proportions stretch the drawing.
    painter.scale(width() / qreal(style.canvasWidth), height() / qreal(style.canvasHeight));
    paintPoster(painter);
}

void SharePosterCanvas::paintPoster(QPainter &painter) const
{
    const SharePosterStyle &style = SharePosterStyle::standard();
    const SharePosterTheme theme = SharePosterTheme::forType(m_link.target.type);
    const SharePresentation &presentation = m_link.presentation;
    const qreal w = style.canvasWidth;
    const qreal h = style.canvasHeight;
    const qreal pad = style.padding;
    const qreal inner = w - 2 * pad;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    painter.fillRect(QRectF(0, 0, w, h), theme.base);
    QLinearGradient background(0, 0, w, h);
    background.setColorAt(0, theme.backgroundStart);
    background.setColorAt(1, theme.backgroundEnd);
    painter.fillRect(QRectF(0, 0, w, h), background);

    // Brand row.
    const qreal badge = style.badgeRadius * 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.brand);
    painter.drawEllipse(QRectF(pad, pad, badge, badge));
    painter.setFont(posterFont(14, 800));
    painter.setPen(style.onBrand);
    painter.drawText(QRectF(pad, pad, badge, badge), Qt::AlignCenter, kPosterProductName.left(1));
    painter.setFont(posterFont(16, 700));
    painter.setPen(style.brand);
    painter.drawText(QRectF(pad + badge + 8, pad, inner - badge - 8, badge), Qt::AlignVCenter | Qt::AlignLeft,
        kPosterProductName);
    qreal y = pad + badge + 10;

    QFont labelFont = posterFont(11, 800);
    labelFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    const qreal labelHeight = QFontMetricsF(labelFont).height();
    painter.setFont(labelFont);
    painter.setPen(theme.accent);
    painter.drawText(QRectF(pad, y, inner, labelHeight), Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetricsF(labelFont).elidedText(theme.label, Qt::ElideRight, inner));
    y += labelHeight + 8;
    const qreal heroTop = y;

    // From the bottom up: the scan hint, the author and QR row, the metric line, the summary, the title.
    const QFont scanFont = posterFont(11, 400);
    const qreal scanHeight = QFontMetricsF(scanFont).height();
    // Each block ends at bottom and then moves it up by its height and a gap. For a canvas 640
    // high, a padding of 24, a hint 13 high and a QR box of 84, the row runs from 519 to 603 and
    // the next block ends at 503.
    qreal bottom = h - pad;
    const QRectF scanBox(pad, bottom - scanHeight, inner, scanHeight);
    bottom = scanBox.top();
    const QRectF rowBox(pad, bottom - style.qrBox, inner, style.qrBox);
    bottom = rowBox.top() - 16;
    const QString metrics = presentation.metrics.isEmpty()
        ? QString()
        : metricSummary(m_link.target.type, presentation.metrics);
    const QFont metricFont = posterFont(11, 700);
    QRectF metricBox;
    // Room is kept as soon as there are metrics, even if none has a label for this target type;
    // text is drawn further down only if there is one.
    if (!presentation.metrics.isEmpty()) {
        const qreal height = QFontMetricsF(metricFont).height();
        metricBox = QRectF(pad, bottom - height, inner, height);
        bottom = metricBox.top() - 10;
    }
    const QFont summaryFont = posterFont(13, 400);
    const qreal summaryLine = 13 * 1.5;
    QRectF summaryBox;
    if (!presentation.summary.isEmpty()) {
        const qreal height = posterTextHeight(presentation.summary, summaryFont, inner, 2, summaryLine);
        summaryBox = QRectF(pad, bottom - height, inner, height);
        bottom = summaryBox.top() - 8;
    }
    const QFont titleFont = posterFont(24, 900);
    const qreal titleLine = 24 * 1.15;
    const qreal titleHeight = posterTextHeight(presentation.title, titleFont, inner, 2, titleLine);
    const QRectF titleBox(pad, bottom - titleHeight, inner, titleHeight);
    bottom = titleBox.top() - 18;

    // Long texts on a low canvas can use up the height; the max turns a negative rest into 0, and
    // paintHero then draws nothing.
    paintHero(painter, QRectF(pad, heroTop, inner, std::max<qreal>(0, bottom - heroTop)));
    drawPosterText(painter, presentation.title, titleFont, style.authorText, titleBox, 2, titleLine);
    if (!summaryBox.isNull())
        drawPosterText(painter, presentation.summary, summaryFont, style.summaryText, summaryBox, 2, summaryLine);
    if (!metricBox.isNull() && !metrics.isEmpty()) {
        painter.setFont(metricFont);
        painter.setPen(theme.accent);
        painter.drawText(metricBox, Qt::AlignVCenter | Qt::AlignLeft,
            QFontMetricsF(metricFont).elidedText(metrics, Qt::ElideRight, inner));
    }

    // The author and the QR code of the link.
    const QFont authorFont = posterFont(14, 700);
    const QString author
        = presentation.authorName.isEmpty() ? QStringLiteral("发现更多兴趣内容") : presentation.authorName;
    // The 14 keeps the name clear of the QR box; a longer name is elided.
    const qreal authorWidth = inner - 14 - style.qrBox;
    painter.setFont(authorFont);
    painter.setPen(style.authorText);
    painter.drawText(QRectF(pad, rowBox.top(), authorWidth, rowBox.height()), Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetricsF(authorFont).elidedText(author, Qt::ElideRight, authorWidth));
    const QRectF qrBox(rowBox.right() - style.qrBox, rowBox.top(), style.qrBox, style.qrBox);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.qrSurface);
    painter.drawRoundedRect(qrBox, style.qrRadius, style.qrRadius);
    // The padding leaves a plain border around the code, which scanners need to find its edges.
    m_qr.paint(painter, qrBox.adjusted(style.qrPadding, style.qrPadding, -style.qrPadding, -style.qrPadding),
        style.qrInk);

    painter.setFont(scanFont);
    painter.setPen(style.scanHint);
    painter.drawText(scanBox, Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("扫码打开 App"));
    painter.restore();
}

void SharePosterCanvas::paintHero(QPainter &painter, const QRectF &box) const
{
    if (box.height() <= 0)
        return;
    const SharePosterStyle &style = SharePosterStyle::standard();
    const SharePosterTheme theme = SharePosterTheme::forType(m_link.target.type);
    QPainterPath rounded;
    rounded.addRoundedRect(box, style.heroRadius, style.heroRadius);
    painter.save();
    // Replaces the corner clip set in paintEvent until restore() brings it back.
    painter.setClipPath(rounded);
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, theme.pictureStart);
    gradient.setColorAt(1, theme.pictureEnd);
    const QImage image = m_picture ? m_picture->image() : QImage();
    // No picture is expected in this case. One still loading has m_picture set and a null image,
    // and shows just the gradient or the bare circle.
    if (!m_picture) {
        painter.fillRect(box, gradient);
        painter.setFont(posterFont(28, 800));
        painter.setPen(style.onPicture);
        painter.drawText(box, Qt::AlignCenter, theme.placeholderText);
    } else if (m_creatorAvatar) {
        QColor tint = theme.accent;
        tint.setAlphaF(style.avatarTint);
        painter.fillRect(box, theme.base);
        painter.fillRect(box, tint);
        // Shrinks with a low hero: a circle of 180 in a box 120 high becomes 120.
        const qreal outer = std::min<qreal>(style.avatarCircle, box.height());
        const QRectF circle(box.center().x() - outer / 2, box.center().y() - outer / 2, outer, outer);
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.qrSurface);
        painter.drawEllipse(circle);
        const QRectF face = circle.adjusted(style.avatarPadding, style.avatarPadding, -style.avatarPadding,
            -style.avatarPadding);
        // The face can turn negative: an outer size of 10 with a padding of 6 leaves -2, and the
        // image is skipped.
        if (!image.isNull() && face.width() > 0) {
            QPainterPath clip;
            clip.addEllipse(face);
            painter.setClipPath(clip, Qt::IntersectClip);
            // Cover: the shorter side fills the circle.
            const qreal scale = std::max(face.width() / image.width(), face.height() / image.height());
            // A 200 by 100 image in a face of 100 is scaled by 1 and overhangs by 50 on the left
            // and right, which the clip cuts off.
            const QSizeF drawn(image.width() * scale, image.height() * scale);
            painter.drawImage(QRectF(face.center().x() - drawn.width() / 2, face.center().y() - drawn.height() / 2,
                                  drawn.width(), drawn.height()),
                image);
        }
    } else {
        painter.fillRect(box, gradient);
        if (!image.isNull()) {
            // Contain: the whole picture inside the box.
            const qreal scale = std::min(box.width() / image.width(), box.height() / image.height());
            // A 1000 by 500 image in a 300 by 300 box is scaled by 0.3 to 300 by 150, with 75 of
            // gradient above and below.
            const QSizeF drawn(image.width() * scale, image.height() * scale);
            painter.drawImage(QRectF(box.center().x() - drawn.width() / 2, box.center().y() - drawn.height() / 2,
                                  drawn.width(), drawn.height()),
                image);
        }
    }
    painter.restore();
}

QString SharePosterCanvas::metricSummary(const QString &targetType, const QMap<QString, qint64> &metrics)
{
    // Pairs of metric key and label, in the order they are shown. Types other than creator and
    // community get likes and comments.
    QList<std::pair<QString, QString>> keys;
    if (targetType == QStringLiteral("creator"))
        keys = { { QStringLiteral("follower_count"), QStringLiteral("粉丝") },
            { QStringLiteral("post_count"), QStringLiteral("内容") } };
    else if (targetType == QStringLiteral("community"))
        keys = { { QStringLiteral("member_count"), QStringLiteral("成员") },
            { QStringLiteral("post_count"), QStringLiteral("内容") } };
    else
        keys = { { QStringLiteral("like_count"), QStringLiteral("赞") },
            { QStringLiteral("comment_count"), QStringLiteral("评论") } };
    QStringList segments;
    // Tests for the key and not the value, so a count of 0 is still shown. For a post, like_count
    // 12 and comment_count 3 give "12 赞  ·  3 评论"; a key that isn't in the map is left out, and
    // with no match the result is empty.
    for (const auto &[key, label] : keys) {
        if (metrics.contains(key))
            segments << QString::number(metrics.value(key)) + u' ' + label;
    }
    return segments.join(QStringLiteral("  ·  "));
}
