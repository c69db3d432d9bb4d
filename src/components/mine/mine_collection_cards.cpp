#include "components/mine/mine_collection_cards.h"

#include "components/mine/mine_collection_style.h"
#include "components/mine/mine_collection_text.h"
#include "components/mine/paged_collection_model.h"
#include "components/post/post_feed_card_layout.h"
#include "constants/theme/nuvo_color_tokens.h"
#include "constants/theme/nuvo_theme.h"
#include "utils/text.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Sizes of the cards drawn here.
struct MineCardMetrics final {
    int margin = 16; // inside a card
    int radius = 12;
    int postAvatar = 36;
    int lineGap = 6;
    int creatorRowHeight = 84;
    int creatorAvatar = 56;
    int buttonHeight = 30;
    int buttonMinWidth = 70;
    int labelRowHeight = 40;
    int communityRowHeight = 96;
    int communityImage = 64;
    int chevron = 14;
    NuvoTextStyle name;
    NuvoTextStyle title;
    NuvoTextStyle body;
    NuvoTextStyle meta;
    NuvoTextStyle button;
    NuvoTextStyle letter;

    static const MineCardMetrics &standard()
    {
        static const MineCardMetrics metrics = [] {
            const MineCollectionStyle &s = MineCollectionStyle::standard();
            const NuvoTheme theme = NuvoTheme::light();
            const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
            const QColor text = QColor::fromRgba(NuvoPrimitiveColors::kNearBlack);
            MineCardMetrics m;
            m.name = NuvoTextStyle::make(base, 14, 600, text);
            m.title = NuvoTextStyle::make(base, 16, 700, text);
            m.body = NuvoTextStyle::make(base, 14, 400, text);
            m.meta = NuvoTextStyle::make(base, 12, 400, s.secondaryText);
            m.button = NuvoTextStyle::make(base, 13, 600, s.accent);
            m.letter = NuvoTextStyle::make(base, 18, 700, s.accent);
            return m;
        }();
        return metrics;
    }
};

int mineCardTextWidth(const QFont &font, const QString &text)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

int mineCardLineHeight(const NuvoTextStyle &style)
{
    return QFontMetrics(style.font).height();
}

// The card of a row: the row less the list's own margin is the card.
QRectF mineCardFrame(const QRect &row)
{
    return QRectF(row).adjusted(0.5, 0.5, -0.5, -0.5);
}

void mineCardPaintFrame(QPainter &painter, const QRect &row)
{
    const MineCollectionStyle &s = MineCollectionStyle::standard();
    const MineCardMetrics &m = MineCardMetrics::standard();
    painter.setPen(QPen(s.divider, 1));
    painter.setBrush(s.rowBackground);
    painter.drawRoundedRect(mineCardFrame(row), m.radius, m.radius);
}

// A circle or rounded square of light green with the first letter of the name.
void mineCardPaintLetter(QPainter &painter, const QRectF &rect, const QString &name, bool circle)
{
    const MineCollectionStyle &s = MineCollectionStyle::standard();
    const MineCardMetrics &m = MineCardMetrics::standard();
    painter.setPen(Qt::NoPen);
    painter.setBrush(s.lightGreen);
    if (circle)
        painter.drawEllipse(rect);
    else
        painter.drawRoundedRect(rect, 10, 10);
    const QString trimmed = Text::trim(name);
    if (trimmed.isEmpty())
        return;
    painter.setFont(m.letter.font);
    painter.setPen(m.letter.color);
    painter.drawText(rect, Qt::AlignCenter, trimmed.left(1));
}

// The light-green chip of a short text, at most 88 px wide; returns its width (0 for a blank text).
int mineCardPaintPill(QPainter &painter, const QPoint &leftCentre, const QString &text)
{
    const MineCollectionStyle &s = MineCollectionStyle::standard();
    const QString trimmed = Text::trim(text);
    if (trimmed.isEmpty())
        return 0;
    const int width = std::min(s.pillMaxWidth, mineCardTextWidth(s.pillText.font, trimmed) + 2 * s.pillPadding);
    const QRectF pill(leftCentre.x(), leftCentre.y() - s.pillHeight / 2.0, width, s.pillHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(s.lightGreen);
    painter.drawRoundedRect(pill, s.pillHeight / 2.0, s.pillHeight / 2.0);
    painter.setFont(s.pillText.font);
    painter.setPen(s.pillText.color);
    painter.drawText(pill, Qt::AlignCenter,
        QFontMetrics(s.pillText.font).elidedText(trimmed, Qt::ElideRight, width - 2 * s.pillPadding));
    return width;
}

int mineCardPillWidth(const QString &text)
{
    const MineCollectionStyle &s = MineCollectionStyle::standard();
    const QString trimmed = Text::trim(text);
    return trimmed.isEmpty() ? 0 : std::min(s.pillMaxWidth, mineCardTextWidth(s.pillText.font, trimmed) + 2 * s.pillPadding);
}

bool mineCardIsRelease(QEvent *event)
{
    return event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
}

// What a post card shows, laid out at one width.
struct MinePostCardLines final {
    QStringList title;
    QStringList summary;
    QString community;
    int height = 0;
};

MinePostCardLines minePostCardLines(const FeedPost &post, int rowWidth)
{
    const MineCardMetrics &m = MineCardMetrics::standard();
    const int width = std::max(0, rowWidth - 2 * m.margin);
    MinePostCardLines lines;
    const QString title = Text::trim(post.title);
    if (!title.isEmpty())
        lines.title = PostFeedCardLayout::elidedLines(title, m.title.font, width, 2);
    const QString summary = MinePostCardDelegate::summary(post);
    if (!summary.isEmpty())
        lines.summary = PostFeedCardLayout::elidedLines(summary, m.body.font, width, 3);
    if (post.community && post.community->id > 0)
        lines.community = QStringLiteral("来自 ") + post.community->name;
    int height = m.margin + m.postAvatar;
    if (!lines.title.isEmpty())
        height += m.lineGap + int(lines.title.size()) * mineCardLineHeight(m.title);
    if (!lines.summary.isEmpty())
        height += m.lineGap + int(lines.summary.size()) * mineCardLineHeight(m.body);
    height += m.lineGap + mineCardLineHeight(m.meta);
    if (!lines.community.isEmpty())
        height += m.lineGap / 2 + mineCardLineHeight(m.meta);
    lines.height = height + m.margin;
    return lines;
}

} // namespace

// ---- own posts

MinePostCardDelegate::MinePostCardDelegate(Now now, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_now(std::move(now))
{
}

QString MinePostCardDelegate::summary(const FeedPost &post)
{
    static const QRegularExpression breaks(QStringLiteral("\\s*[\\r\\n]\\s*"));
    const QString content = Text::trim(post.content).isEmpty() ? post.contentPreview : post.content;
    return Text::trim(Text::trim(content).replace(breaks, QStringLiteral(" ")));
}

QSize MinePostCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant item = index.data(PagedCollectionModel::ItemRole);
    if (item.metaType() != QMetaType::fromType<FeedPost>())
        return { option.rect.width(), 0 };
    return { option.rect.width(), minePostCardLines(item.value<FeedPost>(), option.rect.width()).height };
}

void MinePostCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant item = index.data(PagedCollectionModel::ItemRole);
    if (item.metaType() != QMetaType::fromType<FeedPost>() || option.rect.isEmpty())
        return;
    const FeedPost post = item.value<FeedPost>();
    const MineCardMetrics &m = MineCardMetrics::standard();
    const MineCollectionStyle &s = MineCollectionStyle::standard();
    const QRect row = option.rect;
    const MinePostCardLines lines = minePostCardLines(post, row.width());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    mineCardPaintFrame(*painter, row);

    const int left = row.left() + m.margin;
    const int right = row.right() - m.margin;
    int y = row.top() + m.margin;
    const QRectF avatar(left, y, m.postAvatar, m.postAvatar);
    mineCardPaintLetter(*painter, avatar, post.author.displayName, true);
    const QString pill = MineCollectionText::postTypeLabel(post.postType);
    const int pillWidth = mineCardPillWidth(pill);
    mineCardPaintPill(*painter, QPoint(right - pillWidth + 1, int(avatar.center().y())), pill);
    const int textLeft = int(avatar.right()) + 10;
    const int textWidth = std::max(0, right - pillWidth - 8 - textLeft);
    painter->setFont(m.name.font);
    painter->setPen(m.name.color);
    painter->drawText(QRect(textLeft, y, textWidth, m.postAvatar / 2), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(m.name.font).elidedText(post.author.displayName, Qt::ElideRight, textWidth));
    painter->setFont(m.meta.font);
    painter->setPen(m.meta.color);
    painter->drawText(QRect(textLeft, y + m.postAvatar / 2, textWidth, m.postAvatar / 2),
        Qt::AlignLeft | Qt::AlignVCenter,
        MineCollectionText::timeLabel(post.publishedAt, m_now ? m_now() : Instant::fromDateTime(QDateTime::currentDateTimeUtc())));
    y += m.postAvatar;

    const auto paintLines = [&](const QStringList &texts, const NuvoTextStyle &style) {
        if (texts.isEmpty())
            return;
        y += m.lineGap;
        painter->setFont(style.font);
        painter->setPen(style.color);
        const int height = mineCardLineHeight(style);
        for (const QString &line : texts) {
            painter->drawText(QRect(left, y, right - left, height), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += height;
        }
    };
    paintLines(lines.title, m.title);
    paintLines(lines.summary, m.body);
    y += m.lineGap;
    painter->setFont(m.meta.font);
    painter->setPen(m.meta.color);
    const int metaHeight = mineCardLineHeight(m.meta);
    painter->drawText(QRect(left, y, right - left, metaHeight), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("赞 %1  ·  评论 %2").arg(post.likeCount).arg(post.commentCount));
    y += metaHeight;
    if (!lines.community.isEmpty()) {
        y += m.lineGap / 2;
        painter->setPen(s.accent);
        painter->drawText(QRect(left, y, right - left, metaHeight), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(m.meta.font).elidedText(lines.community, Qt::ElideRight, right - left));
    }
    painter->restore();
}

bool MinePostCardDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!mineCardIsRelease(event) || !option.rect.contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
        return false;
    const QVariant item = index.data(PagedCollectionModel::ItemRole);
    if (item.metaType() != QMetaType::fromType<FeedPost>())
        return false;
    Q_EMIT rowClicked(item.value<FeedPost>().id);
    return true;
}

// ---- followed creators

MineCreatorRowDelegate::MineCreatorRowDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QString MineCreatorRowDelegate::interestLabel(const CreatorSummary &creator)
{
    return creator.mainInterests.isEmpty() ? QStringLiteral("待补齐") : creator.mainInterests.front().name;
}

QString MineCreatorRowDelegate::countsLine(const CreatorSummary &creator)
{
    return MineCollectionText::compactCount(creator.followerCount) + QStringLiteral(" 粉丝  ·  ")
        + QString::number(creator.postCount) + QStringLiteral(" 作品");
}

QRect MineCreatorRowDelegate::buttonRect(const QRect &row)
{
    const MineCardMetrics &m = MineCardMetrics::standard();
    const int width = std::max(m.buttonMinWidth, mineCardTextWidth(m.button.font, QStringLiteral("已关注")) + 28);
    return QRect(row.right() - m.margin - width + 1, row.center().y() - m.buttonHeight / 2, width, m.buttonHeight);
}

QSize MineCreatorRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return { option.rect.width(), MineCardMetrics::standard().creatorRowHeight };
}

void MineCreatorRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant item = index.data(PagedCollectionModel::ItemRole);
    if (item.metaType() != QMetaType::fromType<CreatorSummary>() || option.rect.isEmpty())
        return;
    const CreatorSummary creator = item.value<CreatorSummary>();
    const MineCardMetrics &m = MineCardMetrics::standard();
    const MineCollectionStyle &s = MineCollectionStyle::standard();
    const QRect row = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(row, s.rowBackground);
    const QRectF avatar(row.left() + m.margin, row.center().y() - m.creatorAvatar / 2.0, m.creatorAvatar, m.creatorAvatar);
    mineCardPaintLetter(*painter, avatar, creator.displayName, true);

    const QRect button = buttonRect(row);
    const int textLeft = int(avatar.right()) + 12;
    const int textRight = button.left() - 12;
    const int nameHeight = mineCardLineHeight(m.name);
    const int metaHeight = mineCardLineHeight(m.meta);
    const int top = row.center().y() - (nameHeight + 6 + metaHeight) / 2;
    const QString pill = interestLabel(creator);
    const int pillWidth = mineCardPillWidth(pill);
    const int nameRoom = std::max(0, textRight - textLeft - (pillWidth > 0 ? pillWidth + s.pillGap : 0));
    const QString name = QFontMetrics(m.name.font).elidedText(creator.displayName, Qt::ElideRight, nameRoom);
    painter->setFont(m.name.font);
    painter->setPen(m.name.color);
    painter->drawText(QRect(textLeft, top, nameRoom, nameHeight), Qt::AlignLeft | Qt::AlignVCenter, name);
    mineCardPaintPill(*painter, QPoint(textLeft + mineCardTextWidth(m.name.font, name) + s.pillGap, top + nameHeight / 2), pill);
    painter->setFont(m.meta.font);
    painter->setPen(m.meta.color);
    painter->drawText(QRect(textLeft, top + nameHeight + 6, std::max(0, textRight - textLeft), metaHeight),
        Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(m.meta.font).elidedText(countsLine(creator), Qt::ElideRight, std::max(0, textRight - textLeft)));

    const bool busy = m_busy.contains(creator.id);
    painter->setPen(Qt::NoPen);
    QColor fill = s.lightGreen;
    if (busy)
        fill.setAlphaF(0.6);
    painter->setBrush(fill);
    painter->drawRoundedRect(QRectF(button), button.height() / 2.0, button.height() / 2.0);
    if (busy) {
        painter->setPen(QPen(s.accent, 2, Qt::SolidLine, Qt::RoundCap));
        painter->setBrush(Qt::NoBrush);
        const QRectF spinner(button.center().x() - 7, button.center().y() - 7, 14, 14);
        painter->drawArc(spinner, 90 * 16, 270 * 16);
    } else {
        painter->setFont(m.button.font);
        painter->setPen(m.button.color);
        painter->drawText(button, Qt::AlignCenter, QStringLiteral("已关注"));
    }
    painter->restore();
}

bool MineCreatorRowDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!mineCardIsRelease(event))
        return false;
    const QPoint point = static_cast<QMouseEvent *>(event)->position().toPoint();
    const QVariant item = index.data(PagedCollectionModel::ItemRole);
    if (!option.rect.contains(point) || item.metaType() != QMetaType::fromType<CreatorSummary>())
        return false;
    const qint64 id = item.value<CreatorSummary>().id;
    if (buttonRect(option.rect).contains(point)) {
        if (!m_busy.contains(id))
            Q_EMIT unfollowClicked(id);
    } else {
        Q_EMIT rowClicked(id);
    }
    return true;
}

// ---- communities

MineCommunityRows::MineCommunityRows(QObject *parent)
    : QAbstractListModel(parent)
{
}

void MineCommunityRows::setCommunities(const QList<CommunitySummary> &created, const QList<CommunitySummary> &joined)
{
    QList<Row> rows;
    if (!created.isEmpty()) {
        rows.append(Row { QStringLiteral("我创建的"), int(created.size()), {}, {} });
        for (const CommunitySummary &community : created)
            rows.append(Row { {}, 0, community, QStringLiteral("我创建的") });
    }
    if (!joined.isEmpty()) {
        rows.append(Row { QStringLiteral("我加入的"), int(joined.size()), {}, {} });
        for (const CommunitySummary &community : joined)
            rows.append(Row { {}, 0, community, QStringLiteral("已加入") });
    }
    const auto same = [](const Row &a, const Row &b) {
        return a.label == b.label && a.count == b.count && a.badge == b.badge && a.community.id == b.community.id
            && a.community.name == b.community.name && a.community.memberCount == b.community.memberCount
            && a.community.postCount == b.community.postCount;
    };
    // Rows added at the end (a new page) keep the scroll position.
    bool extends = rows.size() >= m_rows.size() && !m_rows.isEmpty();
    for (qsizetype i = 0; extends && i < m_rows.size(); ++i)
        extends = same(rows[i], m_rows[i]);
    if (extends && rows.size() > m_rows.size()) {
        beginInsertRows({}, int(m_rows.size()), int(rows.size()) - 1);
        m_rows = std::move(rows);
        endInsertRows();
        return;
    }
    if (extends)
        return;
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int MineCommunityRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MineCommunityRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case CommunityRole:
        return row.label.isEmpty() ? QVariant::fromValue(row.community) : QVariant();
    case BadgeRole:
        return row.badge;
    case LabelRole:
        return row.label;
    case CountRole:
        return row.count;
    case Qt::DisplayRole:
        return row.label.isEmpty() ? row.community.name : row.label;
    default:
        return {};
    }
}

MineCommunityRowDelegate::MineCommunityRowDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QString MineCommunityRowDelegate::subtitle(const CommunitySummary &community)
{
    return QStringLiteral("%1 成员  ·  %2 条动态\n").arg(community.memberCount).arg(community.postCount)
        + community.creator.displayName;
}

QSize MineCommunityRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const MineCardMetrics &m = MineCardMetrics::standard();
    const bool label = !index.data(MineCommunityRows::LabelRole).toString().isEmpty();
    return { option.rect.width(), label ? m.labelRowHeight : m.communityRowHeight + MineCollectionStyle::standard().cardGap };
}

void MineCommunityRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const MineCardMetrics &m = MineCardMetrics::standard();
    const MineCollectionStyle &s = MineCollectionStyle::standard();
    // The list's margin at both sides and half the gap between cards above and below.
    const QRect row = option.rect.adjusted(s.listMargin, s.cardGap / 2, -s.listMargin, -s.cardGap / 2);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QString label = index.data(MineCommunityRows::LabelRole).toString();
    if (!label.isEmpty()) {
        const int centre = row.top() + row.height() / 2 + 4;
        painter->setPen(Qt::NoPen);
        painter->setBrush(s.accent);
        painter->drawRoundedRect(QRectF(row.left() + 2, centre - 8, 4, 16), 2, 2);
        painter->setFont(m.name.font);
        painter->setPen(m.name.color);
        const int titleWidth = mineCardTextWidth(m.name.font, label);
        painter->drawText(QRect(row.left() + 12, centre - 12, titleWidth + 2, 24), Qt::AlignLeft | Qt::AlignVCenter, label);
        painter->setFont(m.meta.font);
        painter->setPen(m.meta.color);
        painter->drawText(QRect(row.left() + 12 + titleWidth + 8, centre - 12, 80, 24), Qt::AlignLeft | Qt::AlignVCenter,
            QString::number(index.data(MineCommunityRows::CountRole).toInt()));
        painter->restore();
        return;
    }
    const CommunitySummary community = index.data(MineCommunityRows::CommunityRole).value<CommunitySummary>();
    mineCardPaintFrame(*painter, row);
    const QRectF image(row.left() + m.margin, row.center().y() - m.communityImage / 2.0, m.communityImage, m.communityImage);
    mineCardPaintLetter(*painter, image, community.name, false);
    const QString badge = index.data(MineCommunityRows::BadgeRole).toString();
    const int badgeWidth = mineCardPillWidth(badge);
    const int right = row.right() - m.margin;
    const int textLeft = int(image.right()) + 12;
    const int textRight = right - std::max(badgeWidth, m.chevron) - 10;
    const int nameHeight = mineCardLineHeight(m.name);
    const int metaHeight = mineCardLineHeight(m.meta);
    const int top = row.center().y() - (nameHeight + 4 + 2 * metaHeight) / 2;
    painter->setFont(m.name.font);
    painter->setPen(m.name.color);
    painter->drawText(QRect(textLeft, top, std::max(0, textRight - textLeft), nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(m.name.font).elidedText(community.name, Qt::ElideRight, std::max(0, textRight - textLeft)));
    painter->setFont(m.meta.font);
    painter->setPen(m.meta.color);
    const QStringList sub = subtitle(community).split(u'\n');
    for (qsizetype i = 0; i < sub.size() && i < 2; ++i) {
        painter->drawText(QRect(textLeft, top + nameHeight + 4 + int(i) * metaHeight, std::max(0, textRight - textLeft), metaHeight),
            Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(m.meta.font).elidedText(sub[i], Qt::ElideRight, std::max(0, textRight - textLeft)));
    }
    mineCardPaintPill(*painter, QPoint(right - badgeWidth + 1, row.center().y() - 10), badge);
    painter->setPen(QPen(s.secondaryText, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    const QPointF tip(right - 3, row.center().y() + 14);
    painter->drawPolyline(QList<QPointF> { tip + QPointF(-4, -5), tip, tip + QPointF(-4, 5) });
    painter->restore();
}

bool MineCommunityRowDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!mineCardIsRelease(event) || !option.rect.contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
        return false;
    if (!index.data(MineCommunityRows::LabelRole).toString().isEmpty())
        return false;
    Q_EMIT rowClicked(index.data(MineCommunityRows::CommunityRole).value<CommunitySummary>().id);
    return true;
}
