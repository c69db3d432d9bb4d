/*
 * Draws one inner tab from the state it is given and turns clicks into signals. The tab has a top
 * section and an end section, which wrap the post list as its header and footer or, in the
 * community tab, follow one another in a scrolled column. showState first derives m_shown, then
 * fills the rows, rebuilds the top section when its signature has changed and brings the end
 * section up to date each time. The builders read m_shown and must therefore run after it is set.
 */
#include "pages/discover/discover_tab_body.h"

#include "components/common/nuvo_list_view.h"
#include "components/community/community_image_fallback.h"
#include "components/community/community_summary_card.h"
#include "components/discover/discover_following_header.h"
#include "components/discover/discover_page_style.h"
#include "components/discover/discover_post_list_model.h"
#include "components/discover/discover_tab_views.h"
#include "constants/theme/nuvo_theme.h"
#include "stores/messages/user_display_name_context.h"
#include "viewmodels/discover/discover_tab_state.h"
#include "viewmodels/discover/discover_view_state.h"

#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

DiscoverTabBody::DiscoverTabBody(int tabIndex, QWidget *parent)
    : QWidget(parent)
    , m_tabIndex(tabIndex)
{
    const DiscoverPageStyle &s = DiscoverPageStyle::standard();
    setObjectName(QStringLiteral("discover-tab-") + QString::number(tabIndex));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Both sections start without a parent; the branch below puts them into the scrolled column or
    // hands them to the list.
    m_top = new QWidget;
    m_topLayout = new QVBoxLayout(m_top);
    m_topLayout->setContentsMargins(s.pageMargin, s.cardGap, s.pageMargin, 0);
    m_topLayout->setSpacing(s.cardGap);
    m_end = new QWidget;
    m_endLayout = new QVBoxLayout(m_end);
    m_endLayout->setContentsMargins(s.pageMargin, s.cardGap, s.pageMargin, 0);

    if (tabIndex == DiscoverViewState::kCommunitiesTab) {
        m_scroll = new QScrollArea(this);
        m_scroll->setObjectName(QStringLiteral("discover-community-scroll"));
        m_scroll->setFrameShape(QFrame::NoFrame);
        // The column takes the width of the viewport; without this it would stay at its own size
        // hint.
        m_scroll->setWidgetResizable(true);
        auto *column = new QWidget;
        auto *columnLayout = new QVBoxLayout(column);
        columnLayout->setContentsMargins(0, 0, 0, 0);
        columnLayout->setSpacing(0);
        columnLayout->addWidget(m_top);
        columnLayout->addWidget(m_end);
        columnLayout->addStretch(1);
        m_scroll->setWidget(column);
        layout->addWidget(m_scroll);
    } else {
        m_list = new NuvoListView(this);
        m_list->setObjectName(QStringLiteral("discover-post-list-") + QString::number(tabIndex));
        m_list->setFrameShape(QFrame::NoFrame);
        m_posts = new DiscoverPostListModel(this);
        m_list->setModel(m_posts);
        m_list->setHeaderWidget(m_top);
        m_list->setFooterWidget(m_end);
        layout->addWidget(m_list);
    }
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, s.background);
    palette.setColor(QPalette::Base, s.background);
    setPalette(palette);
    setAutoFillBackground(true);
}

void DiscoverTabBody::setPostDelegate(QAbstractItemDelegate *delegate)
{
    if (m_list)
        m_list->setItemDelegate(delegate);
}

// Null while the end section is plain space.
QPushButton *DiscoverTabBody::loadMoreButton() const
{
    return m_loadMore;
}

DiscoverFollowingHeader *DiscoverTabBody::followingHeader() const
{
    return m_following;
}

QWidget *DiscoverTabBody::scrollingArea() const
{
    return m_list ? m_list->viewport() : m_scroll->viewport();
}

QList<CommunitySummaryCard *> DiscoverTabBody::communityCards() const
{
    // Cards of an earlier build wait hidden for their deletion.
    QList<CommunitySummaryCard *> cards;
    for (CommunitySummaryCard *card : m_top->findChildren<CommunitySummaryCard *>()) {
        // isHidden tells of an explicit hide, unlike isVisible, so the cards of a tab that is
        // itself off screen still count.
        if (!card->isHidden())
            cards.append(card);
    }
    return cards;
}

void DiscoverTabBody::showState(const DiscoverTabState &state)
{
    m_shown = DiscoverTabPresentation::of(m_tabIndex, state);
    // With another body the rows are emptied, so that old posts do not stay under a skeleton, an
    // error or the empty text.
    if (m_posts)
        m_posts->setPosts(m_shown.body == DiscoverTabPresentation::Body::Posts ? state.posts : QList<FeedPost>());
    const QString signature = topSignature();
    if (!m_builtOnce || signature != m_topSignature) {
        m_topSignature = signature;
        rebuildTop();
    } else if (m_following) {
        // The authors are not part of the signature: a change in them alone updates the header in
        // place instead of rebuilding the section.
        QStringList names;
        for (const FeedAuthor &author : m_shown.followingAuthors) {
            UserDisplayNameArgs person;
            person.userId = author.id;
            person.deleted = author.isDeletedUser;
            names.append(UserDisplayNameContext::userName(this, author.displayName, person));
        }
        m_following->setAuthors(m_shown.followingAuthors, names);
    }
    rebuildEnd();
    m_builtOnce = true;
}

// Joins the values into one string, so that two states can be compared without looking at the
// widgets. A joined community 7 named Chess with 12 members gives j7:Chess:12; as a recommended
// one with its join pending it gives r7:Chess:12:1. The letter makes a move between the sections
// count as a change, and the last digit makes the card be rebuilt when joining starts or ends.
QString DiscoverTabBody::topSignature() const
{
    // Everything the top section draws; the post rows and the end are kept out of it.
    QStringList segments { QString::number(int(m_shown.body)), m_shown.notice.value_or(QString()) };
    if (m_shown.body == DiscoverTabPresentation::Body::Communities) {
        for (const CommunitySummary &community : m_shown.joined)
            segments << QStringLiteral("j%1:%2:%3").arg(community.id).arg(community.name).arg(community.memberCount);
        for (const CommunitySummary &community : m_shown.recommended) {
            segments << QStringLiteral("r%1:%2:%3:%4")
                         .arg(community.id)
                         .arg(community.name)
                         .arg(community.memberCount)
                         .arg(m_shown.pendingCommunityIds.contains(community.id));
        }
        segments << QString::number(m_shown.showsMoreCommunities) << QString::number(m_shown.moreCommunitiesLoading)
              << QString::number(m_shown.showsRecommended);
    }
    return segments.join(QLatin1Char('|'));
}

// A tab 700 px high gives 520; at 400 the difference is 220 and the floor of 240 applies, as it
// does for heights below 420.
int DiscoverTabBody::fillHeight() const
{
    return std::max(240, height() - 180);
}

void DiscoverTabBody::rebuildTop()
{
    // takeAt hands over the layout item but not its widget, so the two are disposed of separately.
    // The widget is hidden at once and deleted later, because the click that led to this rebuild
    // may come from a button inside it.
    while (QLayoutItem *item = m_topLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The old widgets live on until the event loop deletes them, so the QPointers would not yet be
    // null by themselves.
    m_following = nullptr;
    m_fill = nullptr;
    if (m_shown.notice) {
        m_topLayout->addWidget(DiscoverTabViews::notice(*m_shown.notice, [this] { Q_EMIT retryRequested(); }));
    }
    if (m_shown.showsFollowingHeader) {
        m_following = new DiscoverFollowingHeader(m_top);
        connect(m_following, &DiscoverFollowingHeader::moreRequested, this, &DiscoverTabBody::moreCreatorsRequested);
        QStringList names;
        for (const FeedAuthor &author : m_shown.followingAuthors) {
            UserDisplayNameArgs person;
            person.userId = author.id;
            person.deleted = author.isDeletedUser;
            names.append(UserDisplayNameContext::userName(this, author.displayName, person));
        }
        m_following->setAuthors(m_shown.followingAuthors, names);
        m_topLayout->addWidget(m_following);
    }
    addBody(m_topLayout);
    m_top->adjustSize();
    if (m_list)
        m_list->setHeaderWidget(m_top);
}

// Adds the view that stands for the current body. The error and empty views are kept in m_fill so
// that resizeEvent can adjust their height; the skeletons are not. Posts adds nothing here, since
// the rows come from the list model.
void DiscoverTabBody::addBody(QVBoxLayout *layout)
{
    using Body = DiscoverTabPresentation::Body;
    switch (m_shown.body) {
    case Body::PostSkeleton:
        layout->addWidget(DiscoverTabViews::postSkeleton());
        break;
    case Body::CommunitySkeleton:
        layout->addWidget(DiscoverTabViews::communitySkeleton());
        break;
    case Body::Error:
        m_fill = DiscoverTabViews::error([this] { Q_EMIT retryRequested(); });
        m_fill->setMinimumHeight(fillHeight());
        layout->addWidget(m_fill);
        break;
    case Body::EmptyPosts:
        m_fill = DiscoverTabViews::emptyText(DiscoverTabPresentation::kEmptyPostsText);
        m_fill->setMinimumHeight(fillHeight());
        layout->addWidget(m_fill);
        break;
    case Body::EmptyCommunities:
        m_fill = DiscoverTabViews::emptyText(DiscoverTabPresentation::kEmptyCommunitiesText);
        m_fill->setMinimumHeight(fillHeight());
        layout->addWidget(m_fill);
        break;
    case Body::Communities:
        addCommunities(layout);
        break;
    case Body::Posts:
        break;
    }
}

void DiscoverTabBody::addCommunities(QVBoxLayout *layout)
{
    layout->addWidget(DiscoverTabViews::sectionTitle(m_shown.joinedTitle));
    for (const CommunitySummary &community : m_shown.joined)
        layout->addWidget(communityCard(community, true));
    if (!m_shown.showsRecommended)
        return;
    auto *titleRow = new QWidget;
    auto *titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setContentsMargins(0, DiscoverPageStyle::standard().sectionGap, 0, 0);
    titleLayout->addWidget(DiscoverTabViews::sectionTitle(DiscoverTabPresentation::kRecommendedTitle));
    titleLayout->addStretch(1);
    if (m_shown.showsMoreCommunities) {
        auto *more = new QPushButton(m_shown.moreCommunitiesLoading ? DiscoverTabPresentation::kMoreCommunitiesLoadingText
                                                                    : DiscoverTabPresentation::kMoreCommunitiesText,
            titleRow);
        more->setObjectName(QStringLiteral("discover-more-communities"));
        NuvoTheme::setButtonKind(more, NuvoButtonKind::Text);
        // Disabled during a load, so a second click cannot ask for another batch. The loading flag
        // is in the signature, so its change rebuilds this button.
        more->setEnabled(!m_shown.moreCommunitiesLoading);
        connect(more, &QPushButton::clicked, this, &DiscoverTabBody::loadMoreRequested);
        titleLayout->addWidget(more);
    }
    layout->addWidget(titleRow);
    for (const CommunitySummary &community : m_shown.recommended)
        layout->addWidget(communityCard(community, false));
}

CommunitySummaryCard *DiscoverTabBody::communityCard(const CommunitySummary &community, bool joined)
{
    auto *card = new CommunitySummaryCard;
    card->setObjectName(QStringLiteral("discover-community-") + QString::number(community.id));
    auto *placeholder = new CommunityImageFallback;
    placeholder->setObjectName(QStringLiteral("discover-placeholder-community"));
    card->setPlaceholder(placeholder);
    card->setCommunity(community);
    card->setJoined(joined);
    if (!joined) {
        card->setJoinEnabled(true);
        card->setJoining(m_shown.pendingCommunityIds.contains(community.id));
    }
    // The id is copied because community refers into m_shown, which the next showState replaces
    // while the card's connections may still be there.
    const qint64 id = community.id;
    connect(card, &CommunitySummaryCard::tapped, this, [this, id] { Q_EMIT communityActivated(id); });
    connect(card, &CommunitySummaryCard::joinRequested, this, [this, id] { Q_EMIT joinRequested(id); });
    return card;
}

// Unlike the widgets of the top section, the button is kept from one state to the next, and just
// its text and enabled state change. It is dropped when the end is plain space.
void DiscoverTabBody::rebuildEnd()
{
    using End = DiscoverTabPresentation::End;
    const DiscoverPageStyle &s = DiscoverPageStyle::standard();
    if (m_shown.end == End::Space) {
        if (m_loadMore) {
            m_loadMore->hide();
            m_loadMore->deleteLater();
            m_loadMore = nullptr;
        }
        m_end->setFixedHeight(s.endSpace);
    } else {
        if (!m_loadMore) {
            m_loadMore = new QPushButton(m_end);
            m_loadMore->setObjectName(QStringLiteral("discover-load-more"));
            NuvoTheme::setButtonKind(m_loadMore, NuvoButtonKind::Outlined);
            connect(m_loadMore, &QPushButton::clicked, this, &DiscoverTabBody::loadMoreRequested);
            m_endLayout->addWidget(m_loadMore);
            m_endLayout->addStretch(1);
        }
        const bool loading = m_shown.end == End::LoadingMore;
        m_loadMore->setText(loading ? DiscoverTabPresentation::kLoadingMoreText : DiscoverTabPresentation::kLoadMoreText);
        m_loadMore->setEnabled(!loading);
        // The fixed height has to grow by the button's height, or the button would take its room
        // from the end space.
        m_end->setFixedHeight(s.endSpace + m_loadMore->sizeHint().height());
    }
    if (m_list)
        m_list->setFooterWidget(m_end);
}

void DiscoverTabBody::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // m_fill is null while the body is a skeleton, cards or rows, which get no minimum height from
    // the tab.
    if (m_fill)
        m_fill->setMinimumHeight(fillHeight());
}
