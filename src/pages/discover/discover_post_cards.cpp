/*
 * Connects a feed tab to the shared post cards. The row model gets a function that turns a post
 * into card content whenever the delegate's content role is asked for, the delegate of the card
 * list paints that content, and a click travels back through postActivated to the caller's onOpen.
 */
#include "pages/discover/discover_post_cards.h"

#include "api/feed/feed_post.h"
#include "components/common/nuvo_list_view.h"
#include "components/discover/discover_post_list_model.h"
#include "components/post/post_detail_labels.h"
#include "components/post/post_feed_card_content.h"
#include "components/post/post_feed_card_delegate.h"
#include "components/post/post_feed_card_list.h"
#include "pages/discover/discover_tab_body.h"
#include "pages/post/post_list_actions_host.h"
#include "stores/messages/user_display_name_context.h"
#include "utils/clock.h"
#include "viewmodels/discover/discover_tab_presentation.h"
#include "viewmodels/post/post_list_actions.h"
#include "viewmodels/post/post_media_source.h"

#include <QPointer>

void attachDiscoverPostCards(ProviderContainer &container, DiscoverTabBody *body, RouteNavigator *navigator,
    std::function<void(const FeedPost &)> onOpen)
{
    // The tab must be a feed tab: the community tab has neither list nor post model, and both are
    // used below without a check.
    NuvoListView *list = body->list();
    DiscoverPostListModel *model = body->postModel();
    auto *actions = new PostListActions(container, makePostListActionsHost(container, body, navigator), body);
    auto *cards = new PostFeedCardList(PostMediaSource(container), actions, body);
    QPointer<NuvoListView> view(list);
    model->setItemData([view](const FeedPost &post, int role) -> QVariant {
        if (role != PostFeedCardDelegate::ContentRole)
            return {};
        // The time of publication and what kind of post it is share the line under the name.
        const QString subtitle = PostDetailLabels::timeLabel(post.publishedAt, Clock::system().now())
            + QStringLiteral(" · ") + DiscoverTabPresentation::postPill(post);
        PostFeedCardContent content = PostFeedCardContent::fromPost(post, subtitle);
        UserDisplayNameArgs person;
        person.userId = post.author.id;
        person.deleted = post.author.isDeletedUser;
        // Without the list there is no widget to look the name up from, so the content keeps what
        // fromPost gave it.
        if (view)
            content.authorName = UserDisplayNameContext::userName(view, post.author.displayName, person);
        content.body = PostFeedCardContent::excerpt(DiscoverTabPresentation::postBody(post));
        // A lone picture keeps its own shape, as on the home feed.
        content.media.adaptiveSingleImage = true;
        content.footer = DiscoverTabPresentation::postFooter(post);
        return QVariant::fromValue(content);
    });
    body->setPostDelegate(cards->delegate());
    cards->attach(list);
    // With body as the context the connection ends when the tab is destroyed, so onOpen is not run
    // for a tab that is gone.
    QObject::connect(cards, &PostFeedCardList::postActivated, body, [onOpen = std::move(onOpen)](const FeedPost &post) {
        onOpen(post);
    });
}
