#include "pages/mine/feedback_evidence_tile.h"

#include "components/common/nuvo_icons.h"
#include "components/mine/support_page_style.h"
#include "constants/theme/nuvo_css.h"

#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

FeedbackEvidenceTile::FeedbackEvidenceTile(const QByteArray &bytes, bool enabled, QWidget *parent)
    : QWidget(parent)
    , m_picture(QImage::fromData(bytes))
{
    const SupportPageStyle &style = SupportPageStyle::standard();
    setObjectName(QStringLiteral("help-feedback-evidence-tile"));
    setFixedSize(style.tileSize, style.tileSize);

    m_delete = new QToolButton(this);
    m_delete->setObjectName(QStringLiteral("help-feedback-evidence-delete"));
    m_delete->setToolTip(QStringLiteral("删除截图"));
    m_delete->setAccessibleName(QStringLiteral("删除截图"));
    const int size = style.deleteButtonSize;
    m_delete->setFixedSize(size, size);
    m_delete->setIcon(NuvoIcons::icon(NuvoIconShape::Close, style.onDeleteBadge, size / 2));
    m_delete->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: %1px; background: %2; }")
                                .arg(size / 2)
                                .arg(nuvoCssColor(style.deleteBadge)));
    m_delete->move(style.tileSize - size - style.deleteButtonInset, style.deleteButtonInset);
    m_delete->setEnabled(enabled);
    connect(m_delete, &QToolButton::clicked, this, &FeedbackEvidenceTile::deleteRequested);
}

QSize FeedbackEvidenceTile::sizeHint() const
{
    const int size = SupportPageStyle::standard().tileSize;
    return QSize(size, size);
}

void FeedbackEvidenceTile::paintEvent(QPaintEvent *)
{
    const SupportPageStyle &style = SupportPageStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), style.tileRadius, style.tileRadius);
    painter.fillPath(clip, style.tintedBox);
    if (m_picture.isNull())
        return;
    painter.setClipPath(clip);
    const QSizeF cover = QSizeF(m_picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    const QPointF origin((width() - cover.width()) / 2, (height() - cover.height()) / 2);
    painter.drawImage(QRectF(origin, cover), m_picture);
}
