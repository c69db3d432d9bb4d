// How the home page draws a HomePageView: which parts show, and what they hold.
#include "pages/home/home_page.h"

#include "components/common/nuvo_icons.h"
#include "components/home/home_activity_banner.h"
#include "components/home/home_featured_creator_model.h"
#include "components/home/home_image_placeholder.h"
#include "components/home/home_new_creator_post_model.h"
#include "components/home/industry_tabs.h"
#include "components/home/new_creator_post_card.h"
#include "components/offline/primary_offline_notice.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/home/home_empty_section.h"
#include "pages/home/home_loading_card.h"
#include "pages/home/home_post_list_view.h"
#include "pages/home/home_refresh_notice.h"
#include "pages/home/home_state_card.h"
#include "stores/messages/user_display_name_context.h"

#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// Draws the whole page from one view. Calling it again with an equal view is fine: visibility and
// texts are set to the same values and the operation rows are kept.
void HomePage::render(const HomePageView &view)
{
    // The category key is part of the name, so a category with the key "a" gives "home:a" and the
    // notice can tell the categories apart.
    m_offlineNotice->setView(QStringLiteral("home:") + view.selectedCategoryKey);
    renderEntry(view);
    renderOperations(view);
    renderFeatured(view);
    renderPosts(view);
}

// Fills the upper part of the column. Optional values in the view decide visibility: a notice or
// error card is shown when its text is present, and its old text stays behind unseen when it is
// not.
void HomePage::renderEntry(const HomePageView &view)
{
    const bool refreshing = view.status.isRefreshing;
    m_notice->setVisible(view.status.errorMessage.has_value());
    if (view.status.errorMessage)
        m_notice->setMessage(*view.status.errorMessage);

    m_errorCard->setVisible(view.errorTitle.has_value());
    if (view.errorTitle)
        m_errorCard->setTitle(*view.errorTitle);
    // The retry button doubles as the busy indicator. Label, icon and enabled state follow the
    // same flag, and disabling it keeps a second click from asking for another refresh while one
    // is running.
    m_errorRetry->setText(refreshing ? QStringLiteral("正在加载…") : QStringLiteral("再试一次"));
    m_errorRetry->setIcon(refreshing ? QIcon() : NuvoIcons::icon(NuvoIconShape::Refresh, NuvoColorTokens::light().onAccent, 18));
    m_errorRetry->setEnabled(!refreshing);

    m_emptyCard->setVisible(view.showEmptyCard);
    m_progress->setVisible(refreshing);

    const HomeContent *content = view.content();
    // Exactly one of the three banner parts shows: the placeholder without content, the carousel
    // with at least one banner, the empty section when content arrived with no banners.
    m_bannerPlaceholder->setVisible(!content);
    const bool hasBanners = content && !content->banners.isEmpty();
    m_banner->setVisible(hasBanners);
    m_bannerEmpty->setVisible(content && !hasBanners);
    // view.state is dereferenced here without a check of its own, so a view that has content must
    // also have a state.
    if (content)
        m_banner->setContent(content->banners, view.state->selectedBannerIndex);

    // The labels keep the order of view.categories, so a tab's position is its category's
    // position.
    QStringList labels;
    for (const HomeCategory &category : view.categories)
        labels << category.name;
    m_tabs->setContent(labels, view.selectedCategory);
}

// Without content the list counts as empty, which removes the rows of an earlier view.
void HomePage::renderOperations(const HomePageView &view)
{
    const QList<HomeBanner> operations = view.content() ? view.content()->categoryOperations : QList<HomeBanner>();
    // Rebuilding just on a difference keeps the existing buttons, with their focus and pressed
    // state, through renders that change something else, such as the refreshing flag.
    if (operations != m_shownOperations) {
        m_shownOperations = operations;
        // Deleting a row also takes it out of the layout. The list must be cleared right after, or
        // it would hold dangling pointers.
        qDeleteAll(m_operationRows);
        m_operationRows.clear();
        // The cast is unchecked: m_operations has to be built with a QVBoxLayout.
        auto *layout = static_cast<QVBoxLayout *>(m_operations->layout());
        const NuvoTheme theme = NuvoTheme::light();
        for (const HomeBanner &operation : operations) {
            auto *row = new QPushButton(operation.title, m_operations);
            row->setObjectName(QStringLiteral("home-operation-row"));
            row->setCursor(Qt::PointingHandCursor);
            // A button puts its icon on the leading side, so the right-to-left direction moves the
            // chevron to the right of the title.
            row->setLayoutDirection(Qt::RightToLeft);
            row->setIcon(NuvoIcons::icon(NuvoIconShape::ChevronRight, theme.colors().faint, 16));
            row->setMinimumHeight(44);
            row->setFlat(true);
            row->setStyleSheet(QStringLiteral("QPushButton { text-align: right; padding: 0 4px; border: none; "
                                              "border-bottom: 1px solid %1; color: %2; font-size: 14px; }")
                                   .arg(theme.colors().outline.name(), theme.colors().text.name()));
            // The operation is captured by value because the local list ends with this call, while
            // the click may come much later.
            connect(row, &QPushButton::clicked, this, [this, operation] { openBanner(operation); });
            layout->addWidget(row);
            m_operationRows << row;
        }
    }
    // While locked the previous category's rows are drawn but take no clicks.
    m_operations->setAttribute(Qt::WA_TransparentForMouseEvents, view.locked);
}

void HomePage::renderFeatured(const HomePageView &view)
{
    // The attribute covers the child widgets too, so the cards stay visible but take no clicks
    // while the view is locked.
    m_featured->setAttribute(Qt::WA_TransparentForMouseEvents, view.locked);
    const HomeContent *content = view.content();
    const bool hasCreators = content && !content->featuredCreators.isEmpty();
    m_creatorSkeletons->setVisible(!content);
    m_creatorList->setVisible(hasCreators);
    // The empty section sits in a wrapper, and the wrapper is what gets toggled, so that it takes
    // no room in the column either. The section must keep that parent.
    m_creatorEmpty->parentWidget()->setVisible(content && !hasCreators);
    QList<HomeFeaturedCreatorRow> rows;
    if (content) {
        for (const HomeCreator &creator : content->featuredCreators) {
            HomeFeaturedCreatorRow row;
            row.creatorId = creator.id;
            UserDisplayNameArgs person;
            person.creatorId = creator.id;
            row.card.name = UserDisplayNameContext::userName(m_creatorList, creator.name, person);
            row.card.tag = creator.tag;
            row.card.intro = creator.intro;
            row.card.avatarUrl = creator.avatarUrl;
            row.card.isFollowing = creator.isFollowing;
            // Viewers get no follow button on their own card: with viewer id "7", creator "7" has
            // none and creator "8" has one. Without a viewer id the button shows on each card.
            row.card.showFollowButton = !view.viewerCreatorId || creator.id != *view.viewerCreatorId;
            rows << row;
        }
    }
    // Also runs without content, when the empty list clears the previous rows behind the
    // skeletons.
    m_creatorModel->setRows(rows);
}

// Works like renderFeatured, with the skeleton, the list and the empty section excluding one
// another.
void HomePage::renderPosts(const HomePageView &view)
{
    m_posts->setAttribute(Qt::WA_TransparentForMouseEvents, view.locked);
    const HomeContent *content = view.content();
    const bool hasPosts = content && !content->newCreatorPosts.isEmpty();
    m_postSkeleton->setVisible(!content);
    m_postList->setVisible(hasPosts);
    m_postEmpty->setVisible(content && !hasPosts);
    QList<PostFeedCardContent> cards;
    if (content) {
        for (const HomePost &post : content->newCreatorPosts) {
            UserDisplayNameArgs person;
            person.creatorId = post.creatorId;
            const QString name = UserDisplayNameContext::userName(m_postList, post.creatorName, person);
            const bool showFollow = !view.viewerCreatorId || post.creatorId != *view.viewerCreatorId;
            cards << NewCreatorPostCard::content(post, showFollow, name);
        }
    }
    // No height is set here: HomePostListView measures its rows again when its model signals a
    // change.
    m_postModel->setCards(cards);
}
