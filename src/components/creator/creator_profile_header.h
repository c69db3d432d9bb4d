#pragma once

#include <QImage>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

class CreatorPillButton;
class ImageLoader;
class NuvoImagePreview;
class PostFollowButton;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

// What the top of a creator's homepage shows.
struct CreatorProfileHeaderContent final {
    QString displayName;
    QString avatarUrl;
    QString coverUrl;
    QString intro;
    // The first main interest, shown as a small tag; empty for none.
    QString interest;
    qint64 followerCount = 0;
    qint64 postCount = 0;
    qint64 likeCount = 0;
    bool hasEntryCommunity = false;
    // "进入社区" (the owner, or already joined) instead of "加入社区".
    bool enterCommunity = false;
    bool isOwner = false;
    bool isFollowing = false;
    bool followSubmitting = false;
    bool joiningCommunity = false;
    bool showMore = false;
};

// The cover with the back and more buttons, the avatar with its verified mark, the name, the member badge slot,
// the introduction, the three counts and the row of actions. It draws what it is given and emits every press;
// pictures come through the shared image loader.
class CreatorProfileHeader final : public QWidget {
    Q_OBJECT

public:
    explicit CreatorProfileHeader(QWidget *parent = nullptr);

    void setContent(const CreatorProfileHeaderContent &content);
    [[nodiscard]] const CreatorProfileHeaderContent &content() const { return m_content; }
    // A view shown under the name (the member badge); the header takes it over.
    void setBadge(QWidget *badge);
    // A ready relationship menu for the top bar; it takes the more button's place (the header takes it over).
    void setRelationshipMenu(QWidget *menu);
    [[nodiscard]] QWidget *relationshipMenu() const { return m_relationshipMenu; }

    [[nodiscard]] PostFollowButton *followButton() const { return m_follow; }
    [[nodiscard]] CreatorPillButton *communityButton() const { return m_community; }
    [[nodiscard]] CreatorPillButton *editButton() const { return m_edit; }
    [[nodiscard]] QToolButton *moreButton() const { return m_more; }

Q_SIGNALS:
    void backPressed();
    void morePressed();
    void followPressed();
    void communityPressed();
    void editPressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] QRect avatarRect() const;
    [[nodiscard]] QImage picture(const QString &url, QSize size) const;
    void layoutBar();
    void elideName();

    CreatorProfileHeaderContent m_content;
    QToolButton *m_back = nullptr;
    QToolButton *m_more = nullptr;
    QPointer<QWidget> m_relationshipMenu;
    NuvoImagePreview *m_avatarPreview = nullptr;
    CreatorPillButton *m_community = nullptr;
    CreatorPillButton *m_edit = nullptr;
    PostFollowButton *m_follow = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_tag = nullptr;
    QVBoxLayout *m_badgeSlot = nullptr;
    QLabel *m_intro = nullptr;
    QLabel *m_stats = nullptr;
    mutable QPointer<ImageLoader> m_loader;
    mutable QSet<QString> m_requested;
};
