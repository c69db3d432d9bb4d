#pragma once

#include "api/feed/feed_post.h"
#include "viewmodels/post/post_list_actions.h"
#include "viewmodels/post/post_media_source.h"

#include <QAbstractItemView>
#include <QObject>
#include <QPoint>
#include <QPointer>

class ImageLoader;
class PostFeedCardDelegate;
class PostFeedCardMediaPool;
class QModelIndex;
class QTimer;

// Shows a list's posts as feed cards: the painting delegate, the image blocks of the shown cards and the
// mouse and keyboard of the view (hover, tooltips, clicks on each control, Enter on the current card, the
// context menu as the desktop's long press). Likes, comments and share go to the PostListActions given;
// the rest is told to the screen through the signals below. The image blocks read the session through the
// media source.
//
// How a list uses it (any list model whose item rows answer PostFeedCardDelegate::ContentRole):
//     auto *actions = new PostListActions(container, makePostListActionsHost(container, this), this);
//     auto *cards = new PostFeedCardList(PostMediaSource(container), actions, this);
//     NuvoPagedListOptions<FeedPost> options;
//     options.itemDelegate = cards->delegate();
//     options.itemData = [](const FeedPost &post, int role) {
//         return role == PostFeedCardDelegate::ContentRole ? QVariant::fromValue(PostFeedCardContent::fromPost(post))
//                                                          : QVariant();
//     };
//     auto *list = new NuvoPagedList<FeedPost>(std::move(options), this);
//     cards->attach(list->listView());
//     connect(cards, &PostFeedCardList::postActivated, this, [](const FeedPost &post) { /* open it */ });
class PostFeedCardList final : public QObject {
    Q_OBJECT

public:
    // The actions are not owned.
    PostFeedCardList(PostMediaSource media, PostListActions *actions, QObject *parent = nullptr);
    ~PostFeedCardList() override;

    [[nodiscard]] PostFeedCardDelegate *delegate() const { return m_delegate; }
    [[nodiscard]] PostFeedCardMediaPool *media() const { return m_media; }
    [[nodiscard]] PostListActions *actions() const { return m_actions; }
    [[nodiscard]] QAbstractItemView *view() const { return m_view; }

    // The view whose item rows the delegate paints (once); until then no card reacts.
    void attach(QAbstractItemView *view);
    void setImageLoader(ImageLoader *loader);

    // Acts as a click at the point of the viewport would; true when a card took it.
    bool activateAt(const QPoint &point);

Q_SIGNALS:
    // The card was clicked outside its controls, or Enter was pressed on it (only cards that are tappable).
    void postActivated(const FeedPost &post);
    void authorActivated(const FeedPost &post);
    void followActivated(const FeedPost &post);
    // The author line's "more" button, with the global position of its lower-left corner.
    void menuActivated(const FeedPost &post, const QPoint &globalPosition);
    void footerActivated(const FeedPost &post);
    // A right click (or the menu key) on a card, at a global position.
    void contextMenuRequested(const FeedPost &post, const QPoint &globalPosition);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onBlockChanged(const QModelIndex &row, bool heightChanged);
    void syncSpinner();
    [[nodiscard]] QModelIndex cardAt(const QPoint &point) const;

    PostMediaSource m_mediaSource;
    QPointer<PostListActions> m_actions;
    PostFeedCardDelegate *m_delegate = nullptr;
    PostFeedCardMediaPool *m_media = nullptr;
    QPointer<QAbstractItemView> m_view;
    // Compared by address only: the filter also sees events while the view is being destroyed, when it is no
    // longer a QAbstractItemView.
    const QObject *m_viewObject = nullptr;
    const QObject *m_viewportObject = nullptr;
    QTimer *m_spinner = nullptr;
    bool m_pressedOnCard = false;
};
