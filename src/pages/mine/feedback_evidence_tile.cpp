#include "pages/mine/feedback_evidence_tile.h"

#include "components/mine/support_page_style.h"

namespace {

NuvoPictureTileContent feedbackTileContent(const QByteArray &bytes, bool enabled)
{
    NuvoPictureTileContent content;
    content.picture = QImage::fromData(bytes);
    content.key = QStringLiteral("help-feedback-evidence-tile");
    content.removeKey = QStringLiteral("help-feedback-evidence-delete");
    content.removeText = QStringLiteral("删除截图");
    content.removable = enabled;
    return content;
}

NuvoPictureTileStyle feedbackTileStyle()
{
    const SupportPageStyle &s = SupportPageStyle::standard();
    return { s.tileSize, s.tileRadius, s.tintedBox, s.deleteButtonSize, s.deleteButtonInset, s.deleteBadge,
        s.onDeleteBadge };
}

} // namespace

FeedbackEvidenceTile::FeedbackEvidenceTile(const QByteArray &bytes, bool enabled, QWidget *parent)
    : NuvoRemovablePictureTile(feedbackTileContent(bytes, enabled), feedbackTileStyle(), parent)
{
}
