/*
 * Decodes a staged image once, in the constructor, and paints it cover-fitted in a rounded square.
 * Where no image is held, because the file is of another kind, has no path or could not be read,
 * paintEvent draws an icon on a tint instead.
 */
#include "components/messages/desktop_attachment_thumbnail.h"

#include "components/common/nuvo_icons.h"
#include "components/messages/conversation_composer_icons.h"
#include "components/messages/conversation_composer_style.h"
#include "platform/images/image_scaling.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

DesktopAttachmentThumbnail::DesktopAttachmentThumbnail(bool isImage, const QString &path, QWidget *parent)
    : QWidget(parent)
    , m_isImage(isImage)
{
    const ConversationComposerStyle &style = ConversationComposerStyle::standard();
    setFixedSize(style.thumbnailSize, style.thumbnailSize);
    if (isImage && !path.isEmpty()) {
        // Decoded at the size shown: a 28 MB photo must not sit in memory whole.
        QImageReader reader(path);
        // Applies the orientation stored in the file, so that a photo taken sideways stands
        // upright.
        reader.setAutoTransform(true);
        const QSize full = reader.size();
        // Twice the shown side, enough pixels for a screen scale of up to 2.
        const int target = style.thumbnailSize * 2;
        // Expanding brings the shorter side to the target: with a target of 72, a 4000 by 3000
        // photo is read at 96 by 72. If the reader cannot tell the size beforehand, the image is
        // read in full.
        m_image = full.isValid() && full.width() > 0 && full.height() > 0
            ? ImageScaling::read(reader, full.scaled(target, target, Qt::KeepAspectRatioByExpanding))
            : reader.read();
    }
}

void DesktopAttachmentThumbnail::paintEvent(QPaintEvent *)
{
    const ConversationComposerStyle &style = ConversationComposerStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = rect();
    QPainterPath clip;
    clip.addRoundedRect(box, style.thumbnailRadius, style.thumbnailRadius);
    if (!m_image.isNull()) {
        painter.setClipPath(clip);
        // The same cover fit at paint size: 96 by 72 in a 36 box becomes 48 by 36, centred, with 6
        // cut off by the clip at either side.
        const QSizeF scaled = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2,
            scaled.width(), scaled.height());
        painter.drawImage(target, m_image);
        return;
    }
    painter.fillPath(clip, style.thumbnailTint);
    const QRectF iconBox = box.adjusted(7, 7, -7, -7);
    // An image that could not be decoded still gets a picture icon, so it is not taken for a
    // document.
    if (m_isImage)
        NuvoIcons::paint(painter, NuvoIconShape::Landscape, iconBox, style.icon);
    else
        ConversationComposerIcons::paint(painter, ComposerIconShape::Document, iconBox, style.icon);
}
