/*
 * Puts a ready comments view into a bottom sheet and suspends until the sheet's result arrives.
 */
#include "components/post/post_comments_sheet.h"

#include "components/common/nuvo_bottom_sheet.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/common/nuvo_sheet_surface.h"
#include "components/post/post_feed_card_style.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {

// The sheet takes its full share of the window whatever the comments' own size.
class PostCommentsSheetFrame final : public QWidget {
public:
    // The huge height asks for all the sheet can give; the width of 0 asks for nothing.
    [[nodiscard]] QSize sizeHint() const override { return { 0, QWIDGETSIZE_MAX }; }
};

} // namespace

// Takes over the comments widget, which must not be null. Without a context there is no sheet to
// own it, so it is deleted here and the caller's pointer is no longer valid.
QCoro::Task<void> showPostCommentsSheet(QWidget *context, QWidget *comments)
{
    if (!context) {
        delete comments;
        co_return;
    }
    const PostFeedCardStyle &style = PostFeedCardStyle::standard();
    auto *sheet = new NuvoBottomSheet(
        context, QColor(Qt::transparent), style.sheetBarrier, style.sheetRadius, style.sheetHeightFraction);
    sheet->setObjectName(QStringLiteral("post-comments-sheet"));
    auto *frame = new PostCommentsSheetFrame;
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    auto *surface = new NuvoSheetSurface;
    surface->setTopCornerRadius(style.sheetRadius);
    frameLayout->addWidget(surface);
    surface->setChild(comments);
    sheet->setContent(frame);
    // Without a router the view's close button is the sheet's to handle.
    const QPointer<NuvoBottomSheet> guarded(sheet);
    // A view without such a bar simply gets no close handler. The sheet is the connection's
    // context, so the handler goes away with it.
    if (auto *bar = comments->findChild<NuvoSecondaryAppBar *>()) {
        QObject::connect(bar, &NuvoSecondaryAppBar::leadingPressed, sheet, [guarded] {
            if (guarded)
                guarded->finish(std::nullopt);
        });
    }
    // Nothing after the wait touches the sheet or the comments, which may be gone by then.
    auto closing = sheet->result();
    co_await std::move(closing);
}
