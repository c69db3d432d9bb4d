#pragma once

#include "api/feed/feed_post.h"

#include <QWidget>

class QLabel;
class QHBoxLayout;
class PostAuthorHeader;
class PostFollowButton;
class PostDetailText;
class PostMediaGrid;
class ProviderContainer;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// What the post area shows besides the post itself.
struct PostDetailBodyContent final {
    FeedPost post;
    QString authorName; // as the viewer sees the author
    QString timeLabel;
    bool showFollow = false;
    bool followBusy = false;
    bool likePending = false;
    // The comments sheet shows only the comment header.
    bool commentsOnly = false;
};

// The post on its detail screen, above the comments: the author with the follow button, the origin and topic
// pills, title, text, location, the images, the action bar (like, comment, bookmark) and the comment header. It
// is the header of the comment list, so it scrolls with the comments.
class PostDetailBody final : public QWidget {
    Q_OBJECT

public:
    // The container must outlive the body (the image grid reads the session's media loader).
    explicit PostDetailBody(ProviderContainer &container, QWidget *parent = nullptr);

    void setContent(const PostDetailBodyContent &content);
    [[nodiscard]] QWidget *actionBar() const { return m_actionBar; }
    [[nodiscard]] QToolButton *likeButton() const { return m_like; }
    [[nodiscard]] QToolButton *commentButton() const { return m_comment; }
    [[nodiscard]] QToolButton *bookmarkButton() const { return m_bookmark; }
    [[nodiscard]] PostFollowButton *followButton() const { return m_follow; }
    [[nodiscard]] PostAuthorHeader *authorHeader() const { return m_author; }
    [[nodiscard]] QLabel *commentHeader() const { return m_commentHeader; }
    [[nodiscard]] PostMediaGrid *mediaGrid() const { return m_media; }
    [[nodiscard]] PostDetailText *text() const { return m_text; }

Q_SIGNALS:
    void authorActivated();
    void followActivated();
    void communityActivated();
    void likeActivated();
    void commentActivated();
    void bookmarkActivated();

private:
    void rebuildPills(const FeedPost &post);
    void styleAction(QToolButton *button, bool active) const;

    QWidget *m_postArea = nullptr;
    PostAuthorHeader *m_author = nullptr;
    PostFollowButton *m_follow = nullptr;
    QHBoxLayout *m_pills = nullptr;
    QLabel *m_title = nullptr;
    PostDetailText *m_text = nullptr;
    QWidget *m_locationRow = nullptr;
    QLabel *m_location = nullptr;
    PostMediaGrid *m_media = nullptr;
    QWidget *m_actionBar = nullptr;
    QToolButton *m_like = nullptr;
    QToolButton *m_comment = nullptr;
    QToolButton *m_bookmark = nullptr;
    QLabel *m_commentHeader = nullptr;
};
