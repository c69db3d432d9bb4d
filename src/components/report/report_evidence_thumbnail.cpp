#include "components/report/report_evidence_thumbnail.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_image_preview.h"
#include "components/report/report_form_style.h"
#include "constants/theme/nuvo_css.h"

#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

QImage decodeReportThumbnail(const QByteArray &bytes, int bound)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    if (full.isValid() && (full.width() > bound || full.height() > bound))
        reader.setScaledSize(full.scaled(bound, bound, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

// The whole picture, fitted inside the preview.
QWidget *reportEvidencePreview(const QByteArray &bytes)
{
    auto *label = new QLabel;
    label->setObjectName(QStringLiteral("report-evidence-preview"));
    label->setAlignment(Qt::AlignCenter);
    const QImage full = QImage::fromData(bytes);
    label->setPixmap(QPixmap::fromImage(full));
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    return label;
}

} // namespace

ReportEvidenceThumbnail::ReportEvidenceThumbnail(const QByteArray &bytes, bool removable, QWidget *parent)
    : QWidget(parent)
{
    const ReportFormStyle &style = ReportFormStyle::standard();
    m_picture = decodeReportThumbnail(bytes, style.thumbnailDecodeSize);
    setObjectName(QStringLiteral("report-evidence-thumbnail"));
    setFixedSize(style.thumbnailSize, style.thumbnailSize);

    // Over the painted picture, under the remove button: takes the clicks that open the preview.
    m_preview = new NuvoImagePreview(nullptr, QString(), this);
    m_preview->setGeometry(rect());
    m_preview->setPreviewBuilder([bytes] { return reportEvidencePreview(bytes); });

    m_remove = new QToolButton(this);
    m_remove->setObjectName(QStringLiteral("report-evidence-remove"));
    m_remove->setToolTip(QStringLiteral("移除截图"));
    m_remove->setAccessibleName(QStringLiteral("移除截图"));
    const int size = style.removeButtonSize;
    m_remove->setFixedSize(size, size);
    m_remove->setIcon(NuvoIcons::icon(NuvoIconShape::Close, style.onRemoveBadge, size / 2));
    m_remove->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: %1px; background: %2; }")
                                .arg(size / 2)
                                .arg(nuvoCssColor(style.removeBadge)));
    m_remove->move(style.thumbnailSize - size - style.removeButtonInset, style.removeButtonInset);
    m_remove->setEnabled(removable);
    m_remove->raise();
    connect(m_remove, &QToolButton::clicked, this, &ReportEvidenceThumbnail::removeRequested);
}

QSize ReportEvidenceThumbnail::sizeHint() const
{
    const int size = ReportFormStyle::standard().thumbnailSize;
    return QSize(size, size);
}

void ReportEvidenceThumbnail::paintEvent(QPaintEvent *)
{
    const ReportFormStyle &style = ReportFormStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), style.thumbnailRadius, style.thumbnailRadius);
    painter.fillPath(clip, style.thumbnailPlaceholder);
    if (m_picture.isNull())
        return;
    painter.setClipPath(clip);
    const QSizeF cover = QSizeF(m_picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    const QPointF origin((width() - cover.width()) / 2, (height() - cover.height()) / 2);
    painter.drawImage(QRectF(origin, cover), m_picture);
}
