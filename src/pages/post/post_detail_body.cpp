/*
 * Builds the widgets of a post once, in the constructor, and afterwards only refills them:
 * setContent writes a complete PostDetailBodyContent into the existing labels, buttons and image
 * grid. The pills are the exception; their number varies, so they are deleted and made anew
 * whenever the post area is filled. Clicks change nothing here: they leave as signals, and a new
 * look arrives with the next setContent. All but the rule and the comment header sits in one post
 * area, so the comments sheet can hide it as a whole.
 */
#include "pages/post/post_detail_body.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/post/post_author_header.h"
#include "components/post/post_comment_style.h"
#include "components/post/post_detail_labels.h"
#include "components/post/post_detail_text.h"
#include "components/post/post_follow_button.h"
#include "components/post/post_text_excerpt.h"
#include "components/post/post_media_grid.h"
#include "constants/theme/nuvo_theme.h"
#include "viewmodels/post/post_media_source.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The assets win over the cover: a post with three assets and a cover gives the three assets
// alone, and the cover is used only when there are none. With neither, the list is empty.
QStringList postDetailImages(const FeedPost &post)
{
    if (!post.assets.isEmpty())
        return post.assets;
    if (!post.coverUrl.isEmpty())
        return {post.coverUrl};
    return {};
}

// The label has no parent yet; the layout it is added to gives it one. The colour name written
// into the style sheet has the form #rrggbb, without alpha.
QLabel *postDetailLabel(const NuvoTextStyle &style, const QString &name)
{
    auto *label = new NuvoLabel;
    label->setObjectName(name);
    // Server texts, never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(style.color.name()));
    return label;
}

} // namespace

PostDetailBody::PostDetailBody(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
{
    const PostCommentStyle &s = PostCommentStyle::standard();
    setObjectName(QStringLiteral("post-detail-body"));
    // A plain child widget does not paint its palette's window colour unless it fills its own
    // background.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, s.surface);
    setPalette(palette);
    auto *outer = new QVBoxLayout(this);
    // The body's height follows its width (wrapped text, the image grid): a minimum height taken at some other
    // width would leave a gap or cut the grid, so the layouts set none.
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    // No margins here, so that the rule runs from edge to edge; the side padding belongs to the
    // post area and the comment header.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_postArea = new QWidget;
    auto *layout = new QVBoxLayout(m_postArea);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setContentsMargins(s.paddingH, s.paddingV, s.paddingH, 0);
    layout->setSpacing(10);

    m_author = new PostAuthorHeader;
    m_author->setAvatarKey(QStringLiteral("post-author-avatar"));
    m_author->setNameKey(QStringLiteral("post-author-name"));
    m_author->setTappable(true);
    m_follow = new PostFollowButton;
    m_follow->setObjectName(QStringLiteral("post-follow-button"));
    m_author->setTrailing(m_follow);
    layout->addWidget(m_author);

    // Stays empty until the first setContent that shows the post area.
    m_pills = new QHBoxLayout;
    m_pills->setSpacing(6);
    layout->addLayout(m_pills);
    m_title = postDetailLabel(s.postTitle, QStringLiteral("post-detail-title"));
    layout->addWidget(m_title);
    m_text = new PostDetailText(s.postText);
    layout->addWidget(m_text);
    m_locationRow = new QWidget;
    auto *locationLayout = new QHBoxLayout(m_locationRow);
    locationLayout->setContentsMargins(0, 0, 0, 0);
    locationLayout->setSpacing(4);
    auto *pin = new NuvoLabel;
    pin->setPixmap(NuvoIcons::icon(NuvoIconShape::LocationPin, s.muted, 14).pixmap(14, 14));
    locationLayout->addWidget(pin);
    m_location = postDetailLabel(s.small, QStringLiteral("post-detail-location"));
    // One line whose width hint is ignored: a long place name takes the space left beside the pin
    // instead of widening the row. setContent shortens the text to match.
    m_location->setWordWrap(false);
    m_location->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    locationLayout->addWidget(m_location, 1);
    layout->addWidget(m_locationRow);
    m_media = new PostMediaGrid(PostMediaSource(container), {});
    m_media->setObjectName(QStringLiteral("post-detail-media"));
    layout->addWidget(m_media);

    m_actionBar = new QWidget;
    m_actionBar->setObjectName(QStringLiteral("post-detail-action-bar"));
    m_actionBar->setFixedHeight(s.actionBarHeight);
    auto *bar = new QHBoxLayout(m_actionBar);
    bar->setContentsMargins(0, 0, 0, 0);
    // Equal stretch and an expanding width share the bar evenly among the buttons made here.
    const auto makeAction = [&](const QString &name) {
        auto *button = new QToolButton;
        button->setObjectName(name);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setIconSize(QSize(20, 20));
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        bar->addWidget(button, 1);
        return button;
    };
    m_like = makeAction(QStringLiteral("post-detail-like"));
    m_comment = makeAction(QStringLiteral("post-detail-comment"));
    m_bookmark = makeAction(QStringLiteral("post-detail-bookmark"));
    layout->addWidget(m_actionBar);
    outer->addWidget(m_postArea);

    // The rule and the header below it belong to the outer layout, not to the post area, so they
    // stay when that area is hidden.
    auto *rule = new QWidget;
    rule->setFixedHeight(8);
    rule->setAutoFillBackground(true);
    QPalette rulePalette = rule->palette();
    rulePalette.setColor(QPalette::Window, s.replyBox);
    rule->setPalette(rulePalette);
    rule->setObjectName(QStringLiteral("post-detail-rule"));
    outer->addWidget(rule);
    m_commentHeader = postDetailLabel(s.header, QStringLiteral("post-comment-header"));
    m_commentHeader->setContentsMargins(s.paddingH, s.paddingV, s.paddingH, 4);
    outer->addWidget(m_commentHeader);

    // Signals are passed straight on; whoever listens changes the post and hands back new content.
    connect(m_author, &PostAuthorHeader::tapped, this, &PostDetailBody::authorActivated);
    connect(m_follow, &QAbstractButton::clicked, this, &PostDetailBody::followActivated);
    connect(m_like, &QToolButton::clicked, this, &PostDetailBody::likeActivated);
    connect(m_comment, &QToolButton::clicked, this, &PostDetailBody::commentActivated);
    connect(m_bookmark, &QToolButton::clicked, this, &PostDetailBody::bookmarkActivated);
}

// Sets weight and colour for both states, so a button that is no longer active loses its bold
// accent look on the next call. The icon's colour is chosen separately in setContent.
void PostDetailBody::styleAction(QToolButton *button, bool active) const
{
    const PostCommentStyle &s = PostCommentStyle::standard();
    QFont font = s.actionLabel.font;
    font.setBold(active);
    button->setFont(font);
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; }")
                              .arg((active ? s.accent : s.actionLabel.color).name()));
}

// With commentsOnly set, the post area is hidden and its widgets keep what they had; only the
// comment header is written. A later call without the flag fills every part again, so nothing
// stale shows.
void PostDetailBody::setContent(const PostDetailBodyContent &content)
{
    const PostCommentStyle &s = PostCommentStyle::standard();
    const FeedPost &post = content.post;
    m_postArea->setVisible(!content.commentsOnly);
    if (!content.commentsOnly) {
        m_author->setAvatarUrl(post.author.avatarUrl);
        m_author->setName(content.authorName);
        m_author->setSubtitle(content.timeLabel);
        m_author->setVerified(false);
        m_follow->setVisible(content.showFollow);
        m_follow->setFollowing(post.isFollowing);
        m_follow->setBusy(content.followBusy);
        rebuildPills(post);
        // A title is a line or two; one of megabytes shows its beginning, as a card does.
        m_title->setText(PostTextExcerpt::excerpt(post.title, PostDetailText::kChunkLimit));
        // Hidden rather than left empty, because the layout skips a hidden widget together with
        // its 10 px of spacing.
        m_title->setVisible(!post.title.isEmpty());
        // The preview stands in only while the full content is empty; when both are empty the text
        // widget is hidden.
        const QString text = post.content.isEmpty() ? post.contentPreview : post.content;
        m_text->setText(text);
        m_text->setVisible(!text.isEmpty());
        const bool location = post.showLocation && post.locationText;
        m_locationRow->setVisible(location);
        if (location) {
            m_location->setToolTip(nuvoPlainToolTip(*post.locationText));
            // Cut to the width the body has at this call. The 20 px cover the 14 px pin and the 4
            // px gap: at a width of 400 and a padding of 16 the text gets 400 - 32 - 20 = 348 px.
            // A body not laid out yet may be very narrow, hence the floor of 80. The tooltip keeps
            // the full text.
            m_location->setText(m_location->fontMetrics().elidedText(
                *post.locationText, Qt::ElideRight, std::max(width() - 2 * s.paddingH - 20, 80)));
        }
        PostMediaGridContent media;
        media.postId = post.id;
        media.assets = postDetailImages(post);
        // The post's own count, not the length of the list above; the two can differ, as when the
        // cover stands in for missing assets.
        media.assetCount = int(post.assetCount);
        media.adaptiveSingleImage = false;
        m_media->setContent(std::move(media));

        m_like->setIcon(NuvoIcons::icon(post.isLiked ? NuvoIconShape::HeartFilled : NuvoIconShape::Heart,
            post.isLiked ? s.liked : s.muted, 20));
        m_like->setText(PostDetailLabels::compactCount(post.likeCount));
        // likePending locks the like and the bookmark button together, so neither can be pressed
        // while a change of either kind is marked as pending. The comment button stays enabled.
        m_like->setEnabled(!content.likePending);
        styleAction(m_like, post.isLiked);
        m_comment->setIcon(NuvoIcons::icon(NuvoIconShape::ChatBubble, s.muted, 20));
        m_comment->setText(PostDetailLabels::compactCount(post.commentCount));
        styleAction(m_comment, false);
        m_bookmark->setIcon(NuvoIcons::icon(
            post.isBookmarked ? NuvoIconShape::BookmarkFilled : NuvoIconShape::Bookmark,
            post.isBookmarked ? s.liked : s.muted, 20));
        m_bookmark->setText(post.isBookmarked ? QStringLiteral("已收藏") : QStringLiteral("收藏"));
        m_bookmark->setEnabled(!content.likePending);
        styleAction(m_bookmark, post.isBookmarked);
    }
    // Outside the branch because both views show it. The number is the post's total, not the count
    // of comments loaded so far.
    m_commentHeader->setText(QStringLiteral("全部评论 (%1)").arg(post.commentCount));
}

void PostDetailBody::rebuildPills(const FeedPost &post)
{
    const PostCommentStyle &s = PostCommentStyle::standard();
    // takeAt hands over the layout item but does not delete its widget, so both are deleted. The
    // closing stretch has no widget, and deleting null does nothing. Pointers to pills do not
    // survive this loop.
    while (QLayoutItem *item = m_pills->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto addPill = [&](const QString &text, bool tappable, const QString &name) {
        auto *pill = new QPushButton(text);
        pill->setObjectName(name);
        pill->setFont(s.pill.font);
        pill->setFlat(true);
        pill->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: %3px; padding: 3px 10px; }")
                                .arg(s.pill.color.name(), s.pillFill.name())
                                .arg(s.pillRadius));
        // Only a tappable pill takes the focus, shows the hand and is connected; the others are
        // buttons in looks alone.
        pill->setFocusPolicy(tappable ? Qt::StrongFocus : Qt::NoFocus);
        pill->setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (tappable)
            connect(pill, &QPushButton::clicked, this, &PostDetailBody::communityActivated);
        m_pills->addWidget(pill);
    };
    // The first match wins, so there is exactly one origin pill: a post with both a community and
    // a creator id shows the community, the only origin that can be tapped.
    if (post.community)
        addPill(QStringLiteral("来自 ") + post.community->name, true, QStringLiteral("post-origin-pill"));
    else if (post.creatorId)
        addPill(QStringLiteral("创作者动态"), false, QStringLiteral("post-origin-pill"));
    else
        addPill(QStringLiteral("生活记录"), false, QStringLiteral("post-origin-pill"));
    for (const ContentTopic &topic : post.topics)
        addPill(QStringLiteral("# ") + topic.name, false, QStringLiteral("post-topic-pill"));
    // Takes up the spare width, which keeps the pills at their own size on the left.
    m_pills->addStretch(1);
}
