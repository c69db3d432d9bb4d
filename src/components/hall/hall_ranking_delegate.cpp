/*
 * Draws the creator cards of the hall ranking and turns left clicks on them into signals.
 * sizeHint(), paint() and editorEvent() all take their geometry from layoutFor(), so the row
 * height, the drawn parts and the click areas agree. layoutFor() adds up the height of the text
 * block, and paint() walks down the same lines in the same order; a line added to one must be
 * added to the other. An index whose model is not a HallRankingListModel, such as one of a proxy,
 * is neither drawn nor clickable.
 */
#include "components/hall/hall_ranking_delegate.h"

#include "api/creator/creator_summary.h"
#include "api/creator/hall_summary_repository.h"
#include "components/common/nuvo_icons.h"
#include "components/hall/hall_ranking_list_model.h"
#include "components/hall/hall_ranking_style.h"
#include "components/messages/message_timeline_images.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// Text heights are counted in these fixed lines and not taken from font metrics; the name and the
// counts use the taller one.
constexpr int kHallLineHeight = 18;
constexpr int kHallHeadLineHeight = 22;

// Gives the activity to show for a creator, or null under any other sort, without a summary, or
// when the summary has no activity. The result points into the summary, so use it at once and do
// not keep it.
const HallActivity *hallShownActivity(const HallRankingListModel *model, const CreatorSummary &creator)
{
    if (model->sort() != HomeCreatorSort::recentActivity)
        return nullptr;
    const HallSummary *summary = model->summaryFor(creator.id);
    return summary && summary->activity ? &*summary->activity : nullptr;
}

} // namespace

// The places of one row's parts, in the coordinates of the row passed in. A null follow or
// postLink means that part is absent, which both drawing and clicking test for.
struct HallRankingDelegate::Layout {
    QRect card;
    QRect rank;
    QRect avatar;
    QRect text;
    QRect follow;
    QRect postLink;
    QStringList activity;
    bool hasLogin = false;
    bool hasIntro = false;
};

// The image loader may be null; every avatar then shows the placeholder. The clock is called each
// time activity lines are built, so the published label is relative to that moment.
HallRankingDelegate::HallRankingDelegate(MessageTimelineImages *images, std::function<Instant()> now, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_images(images)
    , m_now(std::move(now))
{
}

QString HallRankingDelegate::compactCount(qint64 count)
{
    if (count < 10000)
        return QString::number(count);
    // One decimal is always kept: 9999 stays as it is, 10000 becomes "1.0万", 12345 becomes "1.2万"
    // and 99999 rounds up to "10.0万".
    return QString::number(double(count) / 10000.0, 'f', 1) + QStringLiteral("万");
}

QStringList HallRankingDelegate::activityLines(const HallActivity &activity, Instant now)
{
    QStringList lines;
    // Without a published post a single line replaces the counts. Otherwise there are two or three
    // lines, the first being left out when the time is missing or yields no label; layoutFor()
    // relies on the length of this list for the height.
    if (activity.latestPostState == QLatin1String("none")) {
        lines.append(QStringLiteral("暂无已发布作品"));
        return lines;
    }
    if (activity.lastPublishedAt) {
        if (const auto label = hallPublishedLabel(*activity.lastPublishedAt, now))
            lines.append(QStringLiteral("最近发布：") + *label);
    }
    lines.append(QStringLiteral("近7天发布 %1 篇").arg(activity.publishedPosts7d));
    lines.append(QStringLiteral("近30天发布 %1 篇").arg(activity.publishedPosts30d));
    return lines;
}

HallRankingDelegate::Layout HallRankingDelegate::layoutFor(const QRect &row, const QModelIndex &index) const
{
    const HallRankingStyle &s = HallRankingStyle::standard();
    const auto *model = qobject_cast<const HallRankingListModel *>(index.model());
    Layout layout;
    // All rectangles stay null here, so callers that do not check the model themselves get a card
    // without height.
    if (!model)
        return layout;
    const CreatorSummary &creator = model->creatorAt(index.row());
    const HallSummary *summary = model->summaryFor(creator.id);
    layout.hasLogin = summary && summary->recentLoginLabel;
    const HallActivity *activity = hallShownActivity(model, creator);
    // The intro belongs to the other sorts; under recent activity a creator without activity shows
    // neither intro nor activity lines.
    layout.hasIntro = !activity && model->sort() != HomeCreatorSort::recentActivity && !creator.intro.isEmpty();
    if (activity)
        layout.activity = activityLines(*activity, m_now());
    // The link needs an id to open and a title to show; paint() dereferences the title on the
    // strength of this test.
    const bool hasLink = activity && activity->latestPostId && activity->latestPostTitle
        && !activity->latestPostTitle->isEmpty() && activity->latestPostState != QLatin1String("none");
    // The name and the counts always take a line each, the rest is optional. With a login label,
    // three activity lines and a link the sum is 22 + 18 + 22 + 54 + 18 = 134.
    int textHeight = kHallHeadLineHeight + (layout.hasLogin ? kHallLineHeight : 0) + kHallHeadLineHeight
        + (layout.hasIntro ? kHallLineHeight : 0) + int(layout.activity.size()) * kHallLineHeight
        + (hasLink ? kHallLineHeight : 0);
    // The avatar sets a lower limit, so a card with little text does not cut it off.
    const int inner = std::max(s.avatarSize, textHeight);
    layout.card = QRect(row.left() + s.listMargin, row.top(), row.width() - 2 * s.listMargin, inner + 2 * s.cardPadding);
    const QRect content = layout.card.adjusted(s.cardPadding, s.cardPadding, -s.cardPadding, -s.cardPadding);
    layout.rank = QRect(content.left(), content.top(), s.rankColumn, content.height());
    // QRect::right() is the last column inside the rectangle, hence the + 1 here and below to get
    // the first one after it.
    layout.avatar = QRect(layout.rank.right() + 1 + s.cardPadding, content.top() + (inner - s.avatarSize) / 2,
        s.avatarSize, s.avatarSize);
    // Nobody can follow themselves, so the own card has no button and its text takes over that
    // space.
    const bool canFollow = !creator.isSelf;
    layout.follow = canFollow ? QRect(content.right() + 1 - s.followWidth, content.center().y() - s.followHeight / 2,
                                    s.followWidth, s.followHeight)
                              : QRect();
    const int textLeft = layout.avatar.right() + 1 + s.cardPadding;
    const int textRight = canFollow ? layout.follow.left() - s.cardPadding : content.right();
    // In a very narrow row the button can lie left of the text's start; the width then becomes 0
    // instead of negative.
    layout.text = QRect(textLeft, content.top(), std::max(0, textRight - textLeft), content.height());
    if (hasLink) {
        // The link is the last line, so its top is found from the end of the block: 116 px down in
        // a block of 134. The click area reaches 13 px beyond the line above and below, so it also
        // covers part of the line before it.
        const int linkTop = content.top() + textHeight - kHallLineHeight;
        // At least 44 × 44 to hit, centred on the link line.
        layout.postLink = QRect(textLeft, linkTop - (44 - kHallLineHeight) / 2, std::max(44, layout.text.width()), 44);
    }
    return layout;
}

QSize HallRankingDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A view may ask before the row has a width, so 400 stands in. The height does not depend on
    // it, since lines are shortened and never wrapped.
    const Layout layout = layoutFor(QRect(0, 0, option.rect.width() > 0 ? option.rect.width() : 400, 0), index);
    // The gap belongs to the row but lies below the card, which starts at the row's top.
    return { option.rect.width(), layout.card.height() + HallRankingStyle::standard().cardGap };
}

void HallRankingDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const HallRankingStyle &s = HallRankingStyle::standard();
    const auto *model = qobject_cast<const HallRankingListModel *>(index.model());
    if (!model)
        return;
    const CreatorSummary &creator = model->creatorAt(index.row());
    // The rank is simply the row's position, so the model must already be in ranking order.
    const int rank = index.row() + 1;
    const bool medal = rank <= 3;
    const QColor rankColor = HallRankingStyle::rankColor(rank);
    const Layout layout = layoutFor(option.rect, index);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    QColor fill = s.cardBackground;
    QColor border = s.cardBorder;
    if (medal) {
        // Blends each channel with white as 1 - (1 - c) × alpha: a channel of 0.5 at an alpha of
        // 0.1 gives 0.95. The opaque result hides whatever lies behind the card.
        QColor tint = rankColor;
        tint.setAlphaF(s.medalFillAlpha);
        // The tint over white, opaque.
        fill = QColor::fromRgbF(1 - (1 - tint.redF()) * tint.alphaF(), 1 - (1 - tint.greenF()) * tint.alphaF(),
            1 - (1 - tint.blueF()) * tint.alphaF());
        border = rankColor;
        border.setAlphaF(s.medalBorderAlpha);
    }
    painter->setPen(QPen(border, 1));
    painter->setBrush(fill);
    painter->drawRoundedRect(QRectF(layout.card).adjusted(0.5, 0.5, -0.5, -0.5), s.cardRadius, s.cardRadius);

    // Rank column.
    const NuvoTextStyle &rankText = medal ? s.medalRank : s.plainRank;
    const QFontMetrics rankMetrics(rankText.font);
    int numberTop = layout.rank.center().y() - rankMetrics.height() / 2;
    if (medal) {
        // The medal and the number are centred as one stack: with a medal of 24 and a text height
        // of 16 it starts 20 px above the middle, and the number follows directly under the medal.
        const int medalTop = layout.rank.center().y() - (s.medalSize + rankMetrics.height()) / 2;
        const QRect medalBox(layout.rank.center().x() - s.medalSize / 2, medalTop, s.medalSize, s.medalSize);
        NuvoIcons::icon(NuvoIconShape::CheckCircle, rankColor, s.medalSize).paint(painter, medalBox);
        numberTop = medalBox.bottom() + 1;
    }
    painter->setFont(rankText.font);
    painter->setPen(rankColor);
    painter->drawText(QRect(layout.rank.left(), numberTop, layout.rank.width(), rankMetrics.height()), Qt::AlignCenter,
        QString::number(rank));

    // Avatar through the shared loader, a person on pale green until it is there.
    QPainterPath circle;
    circle.addEllipse(QRectF(layout.avatar));
    // The size is requested in device pixels, so a screen with a ratio of 2 asks for twice the
    // avatar's size. A null image leads to the placeholder below.
    const QImage picture = m_images && !creator.avatarUrl.isEmpty()
        ? m_images->remote(creator.avatarUrl, QSize(s.avatarSize, s.avatarSize) * painter->device()->devicePixelRatioF())
        : QImage();
    // The circular clip must end with the matching restore(), or the text and the button would be
    // clipped to the avatar.
    painter->save();
    painter->setClipPath(circle);
    if (!picture.isNull()) {
        // Scaling by expansion keeps the proportions and leaves no empty strip in the circle.
        const QImage cover = picture.scaled(layout.avatar.size() * picture.devicePixelRatio(), Qt::KeepAspectRatioByExpanding,
            Qt::SmoothTransformation);
        const QRect source((cover.width() - layout.avatar.width()) / 2, (cover.height() - layout.avatar.height()) / 2,
            layout.avatar.width(), layout.avatar.height());
        painter->drawImage(layout.avatar, cover, source);
    } else {
        painter->fillPath(circle, s.avatarPlaceholder);
        NuvoIcons::icon(NuvoIconShape::Person, s.avatarGlyph, s.avatarSize / 2)
            .paint(painter, layout.avatar.adjusted(s.avatarSize / 4, s.avatarSize / 4, -s.avatarSize / 4, -s.avatarSize / 4));
    }
    painter->restore();

    // Text block.
    int y = layout.text.top();
    const QFontMetrics nameMetrics(s.name.font);
    QString tag = creator.mainInterests.isEmpty() ? QString() : creator.mainInterests.front().name;
    // Only the first interest is shown. Its width includes 6 px on either side of the text, and 0
    // stands for no tag.
    const int tagWidth = tag.isEmpty() ? 0 : QFontMetrics(s.tag.font).horizontalAdvance(tag) + 12;
    painter->setFont(s.name.font);
    painter->setPen(s.name.color);
    // The tag keeps its full width and the name gives way: in 200 px of text with a tag of 52, the
    // name gets 200 - 52 - 6 = 142. The tag then follows the shortened name, not the right edge.
    const QString name = nameMetrics.elidedText(creator.displayName, Qt::ElideRight,
        std::max(0, layout.text.width() - (tagWidth ? tagWidth + 6 : 0)));
    painter->drawText(QRect(layout.text.left(), y, layout.text.width(), kHallHeadLineHeight), Qt::AlignVCenter | Qt::AlignLeft, name);
    if (tagWidth) {
        const QRect tagBox(layout.text.left() + nameMetrics.horizontalAdvance(name) + 6, y + 3, tagWidth, kHallHeadLineHeight - 6);
        painter->setPen(Qt::NoPen);
        painter->setBrush(s.tagBackground);
        painter->drawRoundedRect(tagBox, 4, 4);
        painter->setFont(s.tag.font);
        painter->setPen(s.tag.color);
        painter->drawText(tagBox, Qt::AlignCenter, tag);
    }
    y += kHallHeadLineHeight;
    if (layout.hasLogin) {
        painter->setFont(s.loginLabel.font);
        painter->setPen(s.loginLabel.color);
        // The summary and its label can be dereferenced unchecked because hasLogin was set from
        // both for this same row.
        painter->drawText(QRect(layout.text.left(), y, layout.text.width(), kHallLineHeight), Qt::AlignVCenter | Qt::AlignLeft,
            *model->summaryFor(creator.id)->recentLoginLabel);
        y += kHallLineHeight;
    }

    // Counts: posts first under the posts sort, else followers first (highlighted under the followers sort).
    const bool postsFirst = model->sort() == HomeCreatorSort::posts;
    struct Metric {
        qint64 count;
        QString label;
        bool highlighted;
    };
    const Metric posts { creator.postCount, QStringLiteral("作品"), postsFirst };
    const Metric followers { creator.followerCount, QStringLiteral("粉丝"), model->sort() == HomeCreatorSort::followers };
    int x = layout.text.left();
    // Under the recent activity sort followers come first too, but neither number is highlighted.
    for (const Metric &metric : postsFirst ? QList<Metric> { posts, followers } : QList<Metric> { followers, posts }) {
        const QString count = compactCount(metric.count);
        painter->setFont(s.metricCount.font);
        painter->setPen(metric.highlighted ? s.metricHighlight : s.metricCount.color);
        painter->drawText(QRect(x, y, layout.text.right() - x, kHallHeadLineHeight), Qt::AlignVCenter | Qt::AlignLeft, count);
        // The space is measured along with the number to separate it from its label; 16 px then
        // separate the two metrics.
        x += QFontMetrics(s.metricCount.font).horizontalAdvance(count + QLatin1Char(' '));
        painter->setFont(s.metricLabel.font);
        painter->setPen(s.metricLabel.color);
        painter->drawText(QRect(x, y, layout.text.right() - x, kHallHeadLineHeight), Qt::AlignVCenter | Qt::AlignLeft, metric.label);
        x += QFontMetrics(s.metricLabel.font).horizontalAdvance(metric.label) + 16;
    }
    y += kHallHeadLineHeight;
    // Captures y by reference, so each call moves on to the next line; the calls below must keep
    // the order layoutFor() counted.
    const auto line = [&](const NuvoTextStyle &style, const QString &text) {
        painter->setFont(style.font);
        painter->setPen(style.color);
        painter->drawText(QRect(layout.text.left(), y, layout.text.width(), kHallLineHeight), Qt::AlignVCenter | Qt::AlignLeft,
            QFontMetrics(style.font).elidedText(text, Qt::ElideRight, layout.text.width()));
        y += kHallLineHeight;
    };
    if (layout.hasIntro)
        line(s.intro, creator.intro);
    for (const QString &text : layout.activity)
        line(s.activity, text);
    // A link area exists only when there is activity with a title, so neither is checked again. It
    // must stay the last line, where layoutFor() placed the click area.
    if (!layout.postLink.isNull()) {
        const HallActivity *activity = hallShownActivity(model, creator);
        line(s.postLink, *activity->latestPostTitle + QStringLiteral(" ›"));
    }

    if (!layout.follow.isNull()) {
        const QRectF button = QRectF(layout.follow).adjusted(0.5, 0.5, -0.5, -0.5);
        // The look follows the model's flag alone, so a click shows its effect only once the model
        // has changed and the row is repainted.
        if (creator.isFollowing) {
            painter->setPen(QPen(s.followingBorder, 1));
            painter->setBrush(Qt::NoBrush);
        } else {
            painter->setPen(Qt::NoPen);
            painter->setBrush(s.followFill);
        }
        painter->drawRoundedRect(button, s.followHeight / 2.0, s.followHeight / 2.0);
        painter->setFont(s.followLabel.font);
        painter->setPen(creator.isFollowing ? s.followingText : s.followText);
        painter->drawText(layout.follow, Qt::AlignCenter, creator.isFollowing ? QStringLiteral("已关注") : QStringLiteral("关注"));
    }
    painter->restore();
}

bool HallRankingDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Acting on release leaves presses and other events to the base class.
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const auto *ranking = qobject_cast<const HallRankingListModel *>(index.model());
    if (!ranking)
        return false;
    const Layout layout = layoutFor(option.rect, index);
    const QPoint at = mouse->position().toPoint();
    // The side margins and the gap under the card belong to the row but do not count as a click on
    // the creator.
    if (!layout.card.contains(at))
        return false;
    const CreatorSummary &creator = ranking->creatorAt(index.row());
    // The order matters: the link area is at least 44 px wide even when the text is narrower and
    // may then reach under the button, in which case the button wins. The rest of the card opens
    // the creator.
    if (!layout.follow.isNull() && layout.follow.contains(at)) {
        Q_EMIT followClicked(creator.id);
    } else if (!layout.postLink.isNull() && layout.postLink.contains(at)) {
        if (const HallActivity *activity = hallShownActivity(ranking, creator); activity && activity->latestPostId)
            Q_EMIT postClicked(*activity->latestPostId);
    } else {
        Q_EMIT creatorClicked(creator.id);
    }
    return true;
}
