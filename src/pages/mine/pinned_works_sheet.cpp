/*
 * Builds a bottom sheet that shows the pinned works above a paged list of candidate posts. Ticks,
 * removals and moves all go to the view model, and its state comes back through render() for the
 * upper list and through stateChanged for the candidate rows. The widgets make no decision about
 * the selection themselves; they are redrawn from the model. edit() wraps the sheet's life in one
 * awaited call and takes the result from the model while the finished signal is handled.
 */
#include "pages/mine/pinned_works_sheet.h"

#include "api/feed/feed_post.h"
#include "components/common/nuvo_paged_list.h"
#include "components/common/nuvo_toast.h"
#include "components/mine/creator_homepage_style.h"
#include "components/mine/creator_homepage_work_row.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "utils/text.h"
#include "viewmodels/creator/pinned_works_sheet_view_model.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

PinnedWorksSheet::PinnedWorksSheet(QWidget *anchor, std::unique_ptr<PinnedWorksSheetViewModel> viewModel)
    : MineBottomSheet(anchor, QStringLiteral("置顶作品（最多3篇）"))
    , m_viewModel(std::move(viewModel))
{
    const CreatorHomepageStyle &s = CreatorHomepageStyle::standard();
    sheet()->setObjectName(QStringLiteral("pinned-works-body"));
    // Both list heights below derive from this number, which falls back to 640 when there is no
    // anchor to measure.
    const int height = anchor ? int(anchor->height() * s.pinnedSheetHeight) : 640;
    auto *done = new QPushButton(QStringLiteral("完成"));
    done->setObjectName(QStringLiteral("pinned-works-done"));
    NuvoTheme::setButtonKind(done, NuvoButtonKind::Text);
    PinnedWorksSheetViewModel *model = m_viewModel.get();
    // The model finishes before the overlay does, because the handler in edit() reads
    // state().result once finished is emitted.
    connect(done, &QPushButton::clicked, this, [this, model] {
        model->finish();
        finish(1);
    });
    auto *head = new QHBoxLayout;
    head->addStretch();
    head->addWidget(done);
    body()->addLayout(head);

    auto *selectedBox = new QWidget;
    selectedBox->setObjectName(QStringLiteral("pinned-works-selected"));
    m_selectedHost = new QVBoxLayout(selectedBox);
    m_selectedHost->setContentsMargins(0, 0, 0, 0);
    selectedBox->setMaximumHeight(int(height * s.pinnedListShare));
    body()->addWidget(selectedBox);
    auto *divider = new QWidget;
    divider->setFixedHeight(1);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(nuvoCssColor(s.hairline)));
    body()->addSpacing(s.rowGap);
    body()->addWidget(divider);
    body()->addSpacing(s.rowGap);

    NuvoPagedListOptions<FeedPost> options;
    options.store = m_viewModel->candidates();
    options.emptyLabel = QStringLiteral("暂无已发布的创作者作品");
    options.itemBuilder = [this, model](const FeedPost &post) -> QWidget * {
        const CreatorHomepageStyle &style = CreatorHomepageStyle::standard();
        const QString title = Text::trim(post.title).isEmpty() ? post.contentPreview : post.title;
        auto *row = new QCheckBox(title + QStringLiteral("\n浏览 %1 · 点赞 %2").arg(post.viewCount).arg(post.likeCount));
        row->setObjectName(QStringLiteral("pinned-candidate-%1").arg(post.id));
        row->setFont(style.body.font);
        row->setStyleSheet(QStringLiteral("QCheckBox { padding: 8px 4px; color: %1; }").arg(nuvoCssColor(style.ink)));
        const qint64 id = post.id;
        const auto sync = [row, model, id] {
            // setChecked() would otherwise emit toggled and send the change back to the model as
            // if the user had ticked the box.
            const QSignalBlocker block(row);
            row->setChecked(model->state().isSelected(id));
        };
        sync();
        // The row is the context object, so the connection ends with the row and sync cannot touch
        // a deleted checkbox.
        connect(model, &PinnedWorksSheetViewModel::stateChanged, row, sync);
        const FeedPost ticked = post;
        // The model decides whether a tick counts. The sync() afterwards sets the box to the
        // model's answer, so a tick that leaves the selection as it was does not stay visible.
        connect(row, &QCheckBox::toggled, this, [model, ticked, sync](bool) {
            model->toggle(ticked);
            sync();
        });
        return row;
    };
    auto *list = new NuvoPagedList<FeedPost>(std::move(options));
    list->setObjectName(QStringLiteral("pinned-works-candidates"));
    // The list gets the remaining share less 80 pixels, but at least 200. With a height of 640 and
    // a share of 0.5 it would be 320 - 80 = 240.
    list->setFixedHeight(std::max(200, int(height * (1 - s.pinnedListShare)) - 80));
    body()->addWidget(list);
    m_viewModel->subscribe(this, [this](const PinnedWorksSheetState &state) { render(state); });
}

PinnedWorksSheet::~PinnedWorksSheet() = default;

void PinnedWorksSheet::render(const PinnedWorksSheetState &state)
{
    // Comparing serials instead of texts lets the same message appear twice, while a state change
    // without a new message shows no toast.
    if (state.messageSerial != m_shownMessage) {
        m_shownMessage = state.messageSerial;
        NuvoToast::show(this, state.message);
    }
    QStringList ids;
    for (const CreatorFeaturedWork &work : state.selected)
        ids << QString::number(work.postId);
    // The key holds the ids in order, such as "12,7,30", so a reorder changes it too. The
    // m_selected check lets the first call through even when nothing is selected and both keys are
    // empty.
    const QString key = ids.join(u',');
    if (key == m_selectedKey && m_selected)
        return;
    m_selectedKey = key;
    auto *next = new QWidget;
    auto *column = new QVBoxLayout(next);
    column->setContentsMargins(0, 0, 0, 0);
    PinnedWorksSheetViewModel *model = m_viewModel.get();
    for (qsizetype i = 0; i < state.selected.size(); ++i) {
        const CreatorFeaturedWork &work = state.selected.at(i);
        CreatorHomepageWorkRowContent content;
        content.postId = work.postId;
        content.title = work.title;
        content.titleLines = 2;
        content.showCover = false;
        content.stats = QStringLiteral("浏览 %1 · 点赞 %2").arg(work.viewCount).arg(work.likeCount);
        // The ends cannot move outwards: of three works the first can only go down and the last
        // only up, and a single work can do neither.
        content.canMoveUp = i > 0;
        content.canMoveDown = i + 1 < state.selected.size();
        content.key = QStringLiteral("selected-%1").arg(work.postId);
        content.removeKey = QStringLiteral("selected-remove-%1").arg(work.postId);
        content.removeTip = QStringLiteral("移除置顶作品");
        auto *row = new CreatorHomepageWorkRow(content);
        // A fixed index is enough because a change of order changes the key, which rebuilds the
        // rows with new indexes.
        const int index = int(i);
        connect(row, &CreatorHomepageWorkRow::removeClicked, model, [model](qint64 id) { model->remove(id); });
        connect(row, &CreatorHomepageWorkRow::moveUpClicked, model, [model, index] { model->move(index, index - 1); });
        connect(row, &CreatorHomepageWorkRow::moveDownClicked, model, [model, index] { model->move(index, index + 1); });
        column->addWidget(row);
    }
    // The old rows are deleted later, not at once, since a click on one of them may have led to
    // this call and its signal may still be running.
    if (m_selected) {
        m_selectedHost->removeWidget(m_selected);
        m_selected->hide();
        m_selected->deleteLater();
    }
    m_selected = next;
    m_selectedHost->addWidget(next);
    m_selectedHost->parentWidget()->setVisible(!state.selected.isEmpty());
    refitContent();
}

QCoro::Task<std::optional<QList<CreatorFeaturedWork>>> PinnedWorksSheet::edit(
    QWidget *anchor, ProviderContainer &container, QList<CreatorFeaturedWork> pinned)
{
    auto *sheet
        = new PinnedWorksSheet(anchor, std::make_unique<PinnedWorksSheetViewModel>(container, std::move(pinned)));
    auto answer = std::make_shared<std::optional<QList<CreatorFeaturedWork>>>();
    // The answer is copied inside the handler so that the sheet is not needed after the await. A
    // dismissal carries no value and leaves the answer empty.
    connect(sheet, &NuvoOverlay::finished, sheet, [sheet, answer](std::optional<int> result) {
        if (result)
            *answer = sheet->viewModel()->state().result;
    });
    (void)co_await sheet->result();
    co_return *answer;
}
