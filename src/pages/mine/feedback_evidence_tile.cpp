/*
 * Turns encoded picture bytes and the shared support page style into constructor arguments for
 * NuvoRemovablePictureTile, and adds no behaviour of its own.
 */
#include "pages/mine/feedback_evidence_tile.h"

#include "components/mine/support_page_style.h"

namespace {

NuvoPictureTileStyle feedbackTileStyle()
{
    const SupportPageStyle &s = SupportPageStyle::standard();
    return { s.tileSize, s.tileRadius, s.tintedBox, s.deleteButtonSize, s.deleteButtonInset, s.deleteBadge,
        s.onDeleteBadge };
}

} // namespace

// Bytes that QImage cannot decode give a null image, which is passed on unchecked.
// HelpFeedbackPage builds new tiles when the enabled flag changes.
FeedbackEvidenceTile::FeedbackEvidenceTile(const QByteArray &bytes, bool enabled, QWidget *parent)
    : NuvoRemovablePictureTile({ QImage::fromData(bytes), QStringLiteral("help-feedback-evidence-tile"),
                                   QStringLiteral("help-feedback-evidence-delete"), QStringLiteral("删除截图"), enabled },
        feedbackTileStyle(), parent)
{
}
