/*
 * Turns the encoded bytes of one evidence picture into a tile with a reduced image, a remove
 * button and a layer that opens the preview. The tile gets its small decode at construction, while
 * the full-size decode sits in a builder handed to the preview. The bytes therefore stay alive for
 * as long as the preview keeps that builder.
 */
#include "components/report/report_evidence_thumbnail.h"

#include "components/common/nuvo_image_preview.h"
#include "components/common/nuvo_label.h"
#include "components/report/report_form_style.h"
#include "platform/images/image_scaling.h"

#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QToolButton>

namespace {

QImage decodeReportThumbnail(const QByteArray &bytes, int bound)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    // A 1200 by 800 picture with a bound of 264 is read at 396 by 264: the shorter side meets the
    // bound, so a square crop has no gap. An invalid size, as from bytes that are no picture,
    // falls through to the plain read.
    if (full.isValid() && (full.width() > bound || full.height() > bound))
        return ImageScaling::read(reader, full.scaled(bound, bound, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

// The whole picture, fitted inside the preview.
QWidget *reportEvidencePreview(const QByteArray &bytes)
{
    auto *label = new NuvoLabel;
    label->setObjectName(QStringLiteral("report-evidence-preview"));
    label->setAlignment(Qt::AlignCenter);
    const QImage full = QImage::fromData(bytes);
    label->setPixmap(QPixmap::fromImage(full));
    // Without this the pixmap's own size would become the label's minimum.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    return label;
}

NuvoPictureTileStyle reportThumbnailStyle()
{
    const ReportFormStyle &s = ReportFormStyle::standard();
    return { s.thumbnailSize, s.thumbnailRadius, s.thumbnailPlaceholder, s.removeButtonSize, s.removeButtonInset,
        s.removeBadge, s.onRemoveBadge };
}

} // namespace

ReportEvidenceThumbnail::ReportEvidenceThumbnail(const QByteArray &bytes, bool removable, QWidget *parent)
    : NuvoRemovablePictureTile({ decodeReportThumbnail(bytes, ReportFormStyle::standard().thumbnailDecodeSize),
                                   QStringLiteral("report-evidence-thumbnail"), QStringLiteral("report-evidence-remove"),
                                   QStringLiteral("移除截图"), removable },
        reportThumbnailStyle(), parent)
{
    // Over the painted picture, under the remove button: takes the clicks that open the preview.
    m_preview = new NuvoImagePreview(nullptr, QString(), this);
    m_preview->setGeometry(rect());
    m_preview->setPreviewBuilder([bytes] { return reportEvidencePreview(bytes); });
    // A new child is stacked above its siblings, so without this the preview layer would cover the
    // button and take its clicks.
    removeButton()->raise();
}
