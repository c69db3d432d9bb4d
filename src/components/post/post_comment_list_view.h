#pragma once

#include "components/common/nuvo_list_view.h"
#include "components/post/post_comment_delegate.h"

#include <optional>

class Clock;
class QVariantAnimation;
class ImageLoader;
class PostCommentListModel;
struct PostCommentListContent;

// The comment list of the post detail screen: painted rows (no widget per comment) with the post above them as
// the header and the paging footer below; it is the screen's one scroll view. It turns clicks on a row's
// controls into intents and shows the controls' tooltips.
class PostCommentListView final : public NuvoListView {
    Q_OBJECT

public:
    explicit PostCommentListView(Clock &clock, QWidget *parent = nullptr);
    ~PostCommentListView() override;

    void setImageLoader(ImageLoader *loader);
    void setContent(const PostCommentListContent &content);
    [[nodiscard]] PostCommentListModel *commentModel() const { return m_model; }
    [[nodiscard]] PostCommentDelegate *commentDelegate() const { return m_delegate; }
    // Pixels of content left below the visible end, never below 0.
    [[nodiscard]] int remainingExtent() const;
    // Scrolls, easing out over kRevealDuration, until the comment's row starts at a quarter of the viewport's
    // height; a scroll by the user meanwhile stops it where it is.
    static constexpr int kRevealDuration = 320;
    void revealComment(qint64 commentId);
    [[nodiscard]] bool isRevealing() const;
    // Acts as a click at the point (viewport coordinates) would.
    void activateAt(const QPoint &point);

Q_SIGNALS:
    void avatarActivated(qint64 commentId);
    void textToggled(qint64 commentId);
    void replyActivated(qint64 commentId);
    void likeActivated(qint64 commentId);
    void menuActivated(qint64 commentId);
    void threadToggled(qint64 rootId);
    void threadMoreRequested(qint64 rootId);
    void firstPageRetryRequested();
    void scrolled();

protected:
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Where the scroll position puts the comment's row at a quarter of the viewport; none without the row.
    [[nodiscard]] std::optional<int> revealTarget(qint64 commentId) const;
    void stopReveal();

    PostCommentListModel *m_model;
    PostCommentDelegate *m_delegate;
    QVariantAnimation *m_reveal = nullptr;
    qint64 m_revealId = 0;
    int m_revealStart = 0;
};
