/*
 * Builds the pieces of a search result list: a creator card, a content card, a section header and
 * a message view. The cards and the header take their data once, in the constructor, while the
 * message view is filled through present(). They run no search themselves; a click leaves as a
 * signal and the listener acts on it. Both cards get their frame from styleCard() and show their
 * headline with the keyword highlighted.
 */
#include "components/search/search_result_cards.h"

#include "components/common/nuvo_elided_label.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/creator/creator_profile_avatar.h"
#include "components/search/search_highlighted_label.h"
#include "components/search/search_style.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "viewmodels/search/search_result_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One line cut with an ellipsis at the card's width.
QLabel *metaLabel(const QString &text, QWidget *parent)
{
    const SearchStyle &s = SearchStyle::standard();
    auto *label = new NuvoElidedLabel(parent);
    label->setFont(s.meta.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(s.meta.color)));
    // The width hint is ignored so that a long text cannot widen the card.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    label->setFullText(text);
    return label;
}

// The name serves as both object name and style selector. Naming the card keeps its background and
// radius off the child labels, which are QFrames as well.
void styleCard(QFrame *card, const QString &name)
{
    const SearchStyle &s = SearchStyle::standard();
    card->setObjectName(name);
    card->setCursor(Qt::PointingHandCursor);
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: %3px; }")
                            .arg(name, nuvoCssColor(s.surface))
                            .arg(s.cardRadius));
}

} // namespace

SearchCreatorCard::SearchCreatorCard(const CreatorSummary &creator, const QString &name, const QString &keyword, QWidget *parent)
    : QFrame(parent)
    , m_creatorId(creator.id)
{
    const SearchStyle &s = SearchStyle::standard();
    styleCard(this, QStringLiteral("search-creator-%1").arg(creator.id));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(s.cardPadding, s.cardPadding, s.cardPadding, s.cardPadding);
    layout->setSpacing(s.cardPadding);
    auto *avatar = new CreatorProfileAvatar(this);
    avatar->setFixedSize(s.avatarSize, s.avatarSize);
    avatar->setUrl(creator.avatarUrl);
    layout->addWidget(avatar);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(new SearchHighlightedLabel(name, keyword, 1, s.name.font, s.name.color, this));
    QString meta = searchResultText::count(creator.followerCount) + QStringLiteral("粉丝 · ") + creator.intro;
    texts->addWidget(metaLabel(meta, this));
    // The stretch gives the texts the width that the avatar and the button leave.
    layout->addLayout(texts, 1);
    // A user's own card gets no button, so m_follow is assigned only for other creators.
    if (!creator.isSelf) {
        // Text and colours show the state passed in. A click only emits followRequested(); nothing
        // in this class switches the look afterwards.
        m_follow = new QPushButton(creator.isFollowing ? QStringLiteral("已关注") : QStringLiteral("+ 关注"), this);
        m_follow->setObjectName(QStringLiteral("search-creator-follow-%1").arg(creator.id));
        const NuvoButtonSizing sizing = NuvoTheme::followButtonSizing(s.followMinWidth);
        m_follow->setMinimumSize(int(sizing.minWidth), int(sizing.minHeight));
        m_follow->setCursor(Qt::PointingHandCursor);
        const QColor background = creator.isFollowing ? s.followedBackground : s.accent;
        const QColor foreground = creator.isFollowing ? s.accent : s.onAccent;
        // Half the minimum height as radius rounds the ends fully at that height: 32 gives 16.
        m_follow->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px;"
                                               " padding: 0 12px; font-size: 13px; }")
                                    .arg(nuvoCssColor(background), nuvoCssColor(foreground))
                                    .arg(int(sizing.minHeight) / 2));
        connect(m_follow, &QPushButton::clicked, this, &SearchCreatorCard::followRequested);
        layout->addWidget(m_follow, 0, Qt::AlignVCenter);
    }
}

void SearchCreatorCard::mouseReleaseEvent(QMouseEvent *event)
{
    // The widget that was pressed still gets the release after the pointer has left it, so the
    // rect check lets a user drag away to cancel. The follow button handles its own left clicks,
    // so they do not count as a tap on the card.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
    // The card is still used after tapped() was emitted, so a receiver that removes it has to use
    // deleteLater() rather than delete it on the spot.
    QFrame::mouseReleaseEvent(event);
}

SearchContentCard::SearchContentCard(
    const FeedPost &post, const QString &authorName, const QString &keyword, QWidget *media, QWidget *parent)
    : QFrame(parent)
    , m_postId(post.id)
{
    const SearchStyle &s = SearchStyle::standard();
    styleCard(this, QStringLiteral("search-content-%1").arg(post.id));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(s.cardPadding, s.cardPadding, s.cardPadding, s.cardPadding);
    layout->setSpacing(6);
    QString title = post.title;
    // The headline is the first of title, content and contentPreview that is not empty; when all
    // three are empty it stays blank.
    if (title.isEmpty())
        title = post.content;
    if (title.isEmpty())
        title = post.contentPreview;
    layout->addWidget(new SearchHighlightedLabel(title, keyword, 2, s.name.font, s.name.color, this));
    layout->addWidget(metaLabel(authorName, this));
    layout->addWidget(metaLabel(searchResultText::count(post.viewCount) + QStringLiteral("浏览  ·  ")
            + searchResultText::count(post.likeCount) + QStringLiteral("点赞"),
        this));
    // Media is optional. When given, the card becomes its parent and so deletes it along with
    // itself.
    if (media) {
        media->setParent(this);
        layout->addWidget(media);
    }
}

void SearchContentCard::mouseReleaseEvent(QMouseEvent *event)
{
    // As on the creator card, a release outside is not a tap, and the card must outlive the
    // signal.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
    QFrame::mouseReleaseEvent(event);
}

SearchSectionHeader::SearchSectionHeader(const QString &title, const QString &action, QWidget *parent)
    : QWidget(parent)
{
    const SearchStyle &s = SearchStyle::standard();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    auto *label = new NuvoLabel(title, this);
    label->setFont(s.sectionTitle.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(s.sectionTitle.color)));
    layout->addWidget(label, 1);
    // An empty action gives a header with the title alone, and no button that could raise
    // actionRequested().
    if (!action.isEmpty()) {
        auto *button = new QPushButton(action, this);
        button->setObjectName(QStringLiteral("search-section-action"));
        NuvoTheme::setButtonKind(button, NuvoButtonKind::Text);
        connect(button, &QPushButton::clicked, this, &SearchSectionHeader::actionRequested);
        layout->addWidget(button);
    }
}

// Creates the parts without content; present() supplies the icon, the text and the button's label.
SearchMessageView::SearchMessageView(QWidget *parent)
    : QWidget(parent)
{
    const SearchStyle &s = SearchStyle::standard();
    setObjectName(QStringLiteral("search-message"));
    setMinimumHeight(s.messageAreaHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    layout->setSpacing(10);
    m_icon = new NuvoLabel(this);
    m_icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_icon);
    m_text = new NuvoLabel(this);
    m_text->setObjectName(QStringLiteral("search-message-text"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setFont(s.message.font);
    m_text->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(s.message.color)));
    layout->addWidget(m_text);
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("search-message-button"));
    NuvoTheme::setButtonKind(m_button, NuvoButtonKind::Text);
    layout->addWidget(m_button, 0, Qt::AlignCenter);
    connect(m_button, &QPushButton::clicked, this, &SearchMessageView::buttonClicked);
}

// Can be called repeatedly, as each call overwrites icon, text and button. iconShape is cast to
// NuvoIconShape without a range check, so it must hold one of that enum's values. An empty button
// text hides the button, which a later call with a label shows again.
void SearchMessageView::present(int iconShape, const QString &text, const QString &button)
{
    const SearchStyle &s = SearchStyle::standard();
    m_icon->setPixmap(NuvoIcons::icon(NuvoIconShape(iconShape), s.muted, s.messageIconSize)
                          .pixmap(s.messageIconSize, s.messageIconSize));
    m_text->setText(text);
    m_button->setText(button);
    m_button->setVisible(!button.isEmpty());
}
