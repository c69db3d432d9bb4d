#pragma once

#include "viewmodels/membership/membership_decoration_source.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <optional>

struct CreatorDetailViewState;
class CreatorPillButton;
class CreatorProfileAvatar;
class ImageLoader;
class MembershipAvatarDecoration;
class MembershipProfileBadge;
class MembershipProfileSurface;
class NuvoImagePreview;
class PostFollowButton;
class QLabel;
class QToolButton;
class QVBoxLayout;

// What the top of a creator's homepage shows.
struct CreatorProfileHeaderContent final {
    QString displayName;
    QString avatarUrl;
    QString coverUrl;
    // An encoded picture shown as cover instead of the URL (a cover picked but not uploaded yet).
    std::optional<QByteArray> coverBytes;
    QString intro;
    // The first main interest, shown as a small tag; empty for none.
    QString interest;
    // Whose public member decoration the header wears (frame, badge, theme); 0 for none.
    qint64 userId = 0;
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
    // The top bar offers the more button with "分享主页".
    bool canShare = false;

    // What the header shows of a creator page's state; the page resolves the display name and adds cover bytes.
    [[nodiscard]] static CreatorProfileHeaderContent of(
        const CreatorDetailViewState &state, bool isOwner, bool joiningCommunity, bool canShare);
};

// The cover with the back and more buttons, the framed avatar with its verified mark, and over the creator's
// member theme the actions, the name, the member badge, the introduction and the three counts. It draws what it
// is given and emits every press; the member decoration of the content's user comes from the decoration source,
// and pictures come through the shared image loader.
class CreatorProfileHeader final : public QWidget {
    Q_OBJECT

public:
    // The source makes the holder of each user's member decoration.
    explicit CreatorProfileHeader(MembershipDecorationSource decorations, QWidget *parent = nullptr);

    void setContent(const CreatorProfileHeaderContent &content);
    [[nodiscard]] const CreatorProfileHeaderContent &content() const { return m_content; }
    // A ready relationship menu for the top bar; it takes the more button's place (the header takes it over).
    void setRelationshipMenu(QWidget *menu);
    [[nodiscard]] QWidget *relationshipMenu() const { return m_relationshipMenu; }

    [[nodiscard]] PostFollowButton *followButton() const { return m_follow; }
    [[nodiscard]] CreatorPillButton *communityButton() const { return m_community; }
    [[nodiscard]] CreatorPillButton *editButton() const { return m_edit; }
    [[nodiscard]] QToolButton *backButton() const { return m_back; }
    [[nodiscard]] QToolButton *moreButton() const { return m_more; }
    [[nodiscard]] MembershipAvatarDecoration *avatarDecoration() const { return m_decoration; }
    [[nodiscard]] MembershipProfileSurface *surface() const { return m_surface; }
    [[nodiscard]] MembershipProfileBadge *badge() const { return m_badge; }
    // What the cover shows now.
    enum class Cover { bytes, network, gradient };
    [[nodiscard]] Cover cover() const;

Q_SIGNALS:
    void backPressed();
    // "分享主页" was chosen in the more button's menu.
    void sharePressed();
    void followPressed();
    void communityPressed();
    void editPressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] QRect avatarRect() const;
    [[nodiscard]] QImage picture(const QString &url, QSize size) const;
    void wearDecorationOf(qint64 userId);
    void openMoreMenu();
    void layoutBar();
    void elideName();

    MembershipDecorationSource m_decorations;
    CreatorProfileHeaderContent m_content;
    QImage m_coverBytesImage;
    std::optional<qint64> m_decoratedUser;
    QToolButton *m_back = nullptr;
    QToolButton *m_more = nullptr;
    bool m_menuOpen = false;
    QPointer<QWidget> m_relationshipMenu;
    QWidget *m_info = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QVBoxLayout *m_badgeSlot = nullptr;
    MembershipProfileSurface *m_surface = nullptr;
    MembershipProfileBadge *m_badge = nullptr;
    MembershipAvatarDecoration *m_decoration = nullptr;
    NuvoImagePreview *m_avatarPreview = nullptr;
    CreatorProfileAvatar *m_avatar = nullptr;
    CreatorPillButton *m_community = nullptr;
    CreatorPillButton *m_edit = nullptr;
    PostFollowButton *m_follow = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_tag = nullptr;
    QLabel *m_intro = nullptr;
    QLabel *m_stats = nullptr;
    mutable QPointer<ImageLoader> m_loader;
    mutable QSet<QString> m_requested;
};
