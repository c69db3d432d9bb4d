/*
 * Shows a sheet of candidate posts and hands the tapped one back to the coroutine that opened it.
 * The paged store, made with the ids already featured, feeds the list; tapping a row keeps its
 * post in m_chosen and finishes the sheet. The static pick() ties this together: it listens for
 * the finish, awaits the sheet and returns the post, or nothing when the sheet ends without a
 * result.
 */
#include "pages/mine/creator_homepage_work_picker_sheet.h"

#include "components/common/nuvo_label.h"
#include "components/common/nuvo_paged_list.h"
#include "components/mine/creator_homepage_style.h"
#include "constants/theme/nuvo_css.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/creator/creator_homepage_editor_view_model.h"
#include "viewmodels/creator/creator_homepage_works.h"
#include "viewmodels/mine/mine_page_view_model.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CreatorHomepageWorkPickerSheet::CreatorHomepageWorkPickerSheet(
    QWidget *anchor, ProviderContainer &container, QSet<qint64> featured)
    : MineBottomSheet(anchor, QStringLiteral("选择代表作"))
    , m_store(CreatorHomepageWorks::makeStore(container, std::move(featured)))
{
    const CreatorHomepageStyle &s = CreatorHomepageStyle::standard();
    sheet()->setObjectName(QStringLiteral("creator-work-picker-sheet"));
    auto *hint = new NuvoLabel(QStringLiteral("仅展示本人已发布的创作者作品"));
    hint->setFont(s.small.font);
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(s.muted)));
    body()->addWidget(hint);
    body()->addSpacing(s.rowGap);
    NuvoPagedListOptions<FeedPost> options;
    options.store = m_store;
    options.emptyLabel = QStringLiteral("暂无可添加的已发布作品");
    options.itemBuilder = [this](const FeedPost &post) -> QWidget * {
        const CreatorHomepageStyle &style = CreatorHomepageStyle::standard();
        auto *row = new QPushButton(CreatorHomepageEditorViewModel::postTitle(post) + QStringLiteral("\n播放 ")
            + MinePageViewModel::compactCount(post.viewCount) + QStringLiteral("  •  点赞 ")
            + MinePageViewModel::compactCount(post.likeCount));
        row->setObjectName(QStringLiteral("creator-work-candidate-%1").arg(post.id));
        row->setFlat(true);
        row->setCursor(Qt::PointingHandCursor);
        row->setFont(style.body.font);
        row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 4px; color: %1; border: none;"
                                          " border-bottom: 1px solid %2; }")
                               .arg(nuvoCssColor(style.ink), nuvoCssColor(style.hairline)));
        // The click comes after this builder call has returned, so the lambda keeps its own copy
        // of the post instead of the reference.
        const FeedPost chosen = post;
        connect(row, &QPushButton::clicked, this, [this, chosen] {
            if (isFinished())
                return;
            // Set before finish(), because pick() reads chosen() when the sheet reports its end.
            // The 1 only has to be present: pick() tests for a result, not for its value.
            m_chosen = chosen;
            finish(1);
        });
        return row;
    };
    auto *list = new NuvoPagedList<FeedPost>(std::move(options));
    list->setObjectName(QStringLiteral("creator-work-picker-list"));
    // Without an anchor the height is 480 and the list gets 360. A height of 300 would leave 180,
    // so the floor of 240 applies.
    const int height = anchor ? int(anchor->height() * s.pickerSheetHeight) : 480;
    list->setFixedHeight(std::max(240, height - 120));
    body()->addWidget(list);
    m_store->start();
}

CreatorHomepageWorkPickerSheet::~CreatorHomepageWorkPickerSheet() = default;

QCoro::Task<std::optional<FeedPost>> CreatorHomepageWorkPickerSheet::pick(
    QWidget *anchor, ProviderContainer &container, QSet<qint64> featured)
{
    auto *sheet = new CreatorHomepageWorkPickerSheet(anchor, container, std::move(featured));
    // Shared by the handler and this coroutine, so the answer can be read after the await without
    // touching the sheet again.
    auto answer = std::make_shared<std::optional<FeedPost>>();
    connect(sheet, &NuvoOverlay::finished, sheet, [sheet, answer](std::optional<int> result) {
        if (result)
            *answer = sheet->chosen();
    });
    (void)co_await sheet->result();
    co_return *answer;
}
