/*
 * Builds a bottom sheet with a title row, a hint and a sortable list, and turns it into an answer
 * a coroutine can wait for. The constructor copies nothing back to the caller: the images move
 * into a model, and the done button stores that model's ids in m_answer before finishing with 1.
 * show() waits for the result and returns the ids for 1, and nothing for any other outcome.
 */
#include "components/post/post_image_sort_sheet.h"

#include "components/common/nuvo_label.h"
#include "components/post/post_image_sort_list.h"
#include "components/post/post_media_style.h"
#include "constants/theme/nuvo_color_tokens.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Clears itself when the sheet is destroyed, so current() then returns null; a newer sheet simply
// replaces an older one here.
QPointer<PostImageSortSheet> g_currentSortSheet;

} // namespace

PostImageSortSheet::PostImageSortSheet(QWidget *anchor, QList<PostSortableImage> images)
    : NuvoBottomSheet(anchor, NuvoColorTokens::light().surface, NuvoColorTokens::light().sheetBarrier,
          PostMediaStyle::standard().sortSheetRadius, PostMediaStyle::standard().sortSheetHeightFraction)
{
    const PostMediaStyle &style = PostMediaStyle::standard();
    setObjectName(QStringLiteral("post-image-sort-sheet"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, style.sortSheetPadding, 0, 0);
    column->setSpacing(style.sortGap / 2);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(style.sortSheetPadding, 0, style.sortSheetPadding / 2, 0);
    auto *title = new NuvoLabel(kTitle, content);
    title->setObjectName(QStringLiteral("post-image-sort-title"));
    title->setStyleSheet(style.sortTitle.styleSheet());
    header->addWidget(title, 1);
    m_done = new QPushButton(kDoneText, content);
    m_done->setObjectName(QStringLiteral("post-image-sort-done"));
    NuvoTheme::setButtonKind(m_done, NuvoButtonKind::Text);
    header->addWidget(m_done);
    column->addLayout(header);

    auto *hint = new NuvoLabel(kHint, content);
    hint->setObjectName(QStringLiteral("post-image-sort-hint"));
    hint->setContentsMargins(style.sortSheetPadding, 0, style.sortSheetPadding, 0);
    hint->setStyleSheet(style.sortHint.styleSheet());
    column->addWidget(hint);

    // Owned by the sheet, not by the content; the done handler reads the final order from this
    // same model.
    m_model = new PostImageSortModel(std::move(images), style.sortPreviewDecodeWidth, this);
    m_list = new PostImageSortList(m_model, content);
    column->addWidget(m_list, 1);
    setContent(content);

    // The check keeps a second click on a finished sheet from replacing the answer or finishing
    // again. The ids are stored before finish(1), so whoever reacts to the result finds them set.
    connect(m_done, &QPushButton::clicked, this, [this] {
        if (isFinished())
            return;
        m_answer = m_model->ids();
        finish(1);
    });
    g_currentSortSheet = this;
}

PostImageSortSheet *PostImageSortSheet::current()
{
    return g_currentSortSheet;
}

void PostImageSortSheet::layoutContent()
{
    if (!sheet())
        return;
    // A fixed share of the window, whatever the number of rows.
    const int sheetHeight = int(height() * PostMediaStyle::standard().sortSheetHeightFraction);
    // The height is cut to whole pixels and the top follows from it, so the sheet still meets the
    // bottom edge: a window 905 high gives a height of 633 and a top of 272.
    sheet()->setGeometry(0, height() - sheetHeight, width(), sheetHeight);
}

QCoro::Task<std::optional<QList<qint64>>> PostImageSortSheet::show(QWidget *anchor, QList<PostSortableImage> images)
{
    auto *sheet = new PostImageSortSheet(anchor, std::move(images));
    auto answer = std::make_shared<std::optional<QList<qint64>>>();
    // Slots run in the order they were connected, so the constructor's handler has already set the
    // answer copied here. The shared copy lets the coroutine read it at the end without touching
    // the sheet.
    connect(sheet->m_done, &QPushButton::clicked, sheet, [sheet, answer] { *answer = sheet->answer(); });
    auto closing = sheet->result();
    const std::optional<int> result = co_await std::move(closing);
    if (result != 1)
        co_return std::nullopt;
    co_return *answer;
}
