#pragma once

#include "viewmodels/post/post_detail_args.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class AppRouter;
class AsyncBody;
class NuvoScreenFrame;
class ContentDispositionView;
class NuvoSecondaryAppBar;
class PageNavigation;
class PostCommentComposer;
class PostCommentListView;
class PostCommentsFooter;
class PostDetailBody;
class PostDetailPagePrompts;
class PostDetailPageState;
class ProviderContainer;
class QVBoxLayout;
class QToolButton;
struct PostCommentsSnapshot;
struct PostDetailSnapshot;

// The screen of one post at "/posts/:post_id" (a "comment_id" query focuses that comment), or its comments sheet
// over a list: the post with its actions, the comments and the composer. It draws PostDetailPageState and forwards
// input; F5 reloads the post and its comments (the desktop's pull to refresh).
class PostDetailPage final : public QWidget {
    Q_OBJECT

public:
    // The page pops itself through the router when one is given, and attaches itself to the prompts the holder
    // asks through. The container must outlive the page.
    PostDetailPage(ProviderContainer &container, std::unique_ptr<PostDetailPagePrompts> prompts,
        std::unique_ptr<PostDetailPageState> state, PageNavigation *navigation = nullptr, QWidget *parent = nullptr);
    ~PostDetailPage() override;

    // The page of the post with its holder and prompts, as its route and the comments sheet open it.
    [[nodiscard]] static PostDetailPage *open(ProviderContainer &container, PostDetailArgs args, QPointer<PageNavigation> navigation = {});

    [[nodiscard]] PostDetailPageState *state() const { return m_state.get(); }
    [[nodiscard]] PostDetailBody *body() const { return m_body; }
    [[nodiscard]] PostCommentListView *commentList() const { return m_list; }
    [[nodiscard]] PostCommentComposer *composer() const { return m_composer; }
    [[nodiscard]] PostCommentsFooter *footer() const { return m_footer; }
    [[nodiscard]] QToolButton *moreButton() const { return m_more; }
    [[nodiscard]] QWidget *errorView() const;
    // Stands in for the error view while the post answers 404: the viewer's moderation case of the post, if any.
    [[nodiscard]] ContentDispositionView *dispositionView() const;
    // The column that holds the post and its comments, at most the style's content width.
    [[nodiscard]] QWidget *contentColumn() const;
    [[nodiscard]] QWidget *currentBody() const;

    // Registers "/posts/:post_id"; the container must outlive the router.
    static void registerPages(AppRouter &router, ProviderContainer &container);


private:
    void renderPost(const PostDetailSnapshot &snapshot);
    void renderComments(const PostCommentsSnapshot &snapshot);
    void showActions();
    void wireComments();
    void showNotFound(bool notFound);

    std::unique_ptr<PostDetailPagePrompts> m_prompts;
    std::unique_ptr<PostDetailPageState> m_state;
    QPointer<PageNavigation> m_navigation;
    NuvoSecondaryAppBar *m_bar = nullptr;
    QToolButton *m_more = nullptr;
    NuvoScreenFrame *m_frame = nullptr;
    AsyncBody *m_async = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QPointer<ContentDispositionView> m_disposition;
    PostCommentListView *m_list = nullptr;
    PostDetailBody *m_body = nullptr;
    PostCommentsFooter *m_footer = nullptr;
    PostCommentComposer *m_composer = nullptr;
    quint64 m_revealed = 0;
};
