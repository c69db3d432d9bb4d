/*
 * Builds a host of three callbacks that open the comments sheet, open the share sheet and show
 * toasts over one view. The callbacks outlive this call, so they capture the view and the
 * navigator through QPointer and the container as a plain pointer.
 */
#include "pages/post/post_list_actions_host.h"

#include "components/common/nuvo_toast.h"
#include "components/post/post_comments_sheet.h"
#include "pages/post/post_detail_page.h"
#include "pages/share/share_options.h"
#include "utils/route_navigator.h"

#include <QWidget>

PostListActionsHost makePostListActionsHost(ProviderContainer &container, QWidget *context, RouteNavigator *navigator)
{
    const QPointer<QWidget> view(context);
    const QPointer<RouteNavigator> guardedNavigator(navigator);
    ProviderContainer *providers = &container;
    PostListActionsHost host;
    host.showComments = [view, providers](qint64 postId) -> QCoro::Task<void> {
        // Tested when the callback runs, as the view may have been destroyed since the host was
        // made.
        if (!view)
            co_return;
        PostDetailArgs args;
        args.postId = postId;
        args.commentsOnly = true;
        auto showing = showPostCommentsSheet(view, PostDetailPage::open(*providers, args));
        co_await std::move(showing);
    };
    host.showShare = [view, providers, guardedNavigator](qint64 postId) -> QCoro::Task<void> {
        if (!view)
            co_return;
        auto sharing = showShareOptions(view, *providers, ShareTarget { QStringLiteral("post"), postId }, guardedNavigator);
        co_await std::move(sharing);
    };
    host.toast = [view](const QString &text, bool error) {
        // An ordinary message passes no type; an error gets the Error look.
        if (view)
            NuvoToast::show(view, text, error ? std::optional(NuvoToastType::Error) : std::nullopt);
    };
    return host;
}
