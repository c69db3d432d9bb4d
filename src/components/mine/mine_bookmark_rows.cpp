/*
 * Keeps the bookmarks in a list model and draws each as a card with text, an optional image block
 * and text actions. setRows turns the old list into the new one by removals, insertions and change
 * signals where it can, and resets the model where the order changed. The delegate reads a whole
 * row through RowRole. bookmarkTileCard, mediaRect and actions derive all places from the row
 * rectangle, and painting and clicking share them, so a click meets what was drawn. A click on an
 * action or the card ends in the activated signal, with the post id and the action.
 */
#include "components/mine/mine_bookmark_rows.h"

#include "components/mine/mine_card_media.h"
#include "components/mine/mine_collection_style.h"
#include "components/mine/mine_collection_text.h"
#include "components/post/post_feed_card_layout.h"
#include "constants/theme/nuvo_color_tokens.h"
#include "constants/theme/nuvo_theme.h"
#include "utils/text.h"

#include <QMouseEvent>
#include <QPainter>

#include <QHash>

#include <algorithm>
#include <limits>

namespace {

struct BookmarkTileMetrics final {
    int padding = 16;
    int gap = 12; // between cards
    int radius = 12;
    int lineGap = 4;
    int mediaGap = 10; // above and below a post's image block
    int actionHeight = 30;
    int actionGap = 8;
    // Left and right of an action's label; it also widens the click area.
    int actionPadding = 6;
    NuvoTextStyle headline;
    NuvoTextStyle meta;
    NuvoTextStyle action;

    static const BookmarkTileMetrics &standard()
    {
        static const BookmarkTileMetrics metrics = [] {
            const NuvoTheme theme = NuvoTheme::light();
            const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
            const MineCollectionStyle &s = MineCollectionStyle::standard();
            BookmarkTileMetrics m;
            m.headline = NuvoTextStyle::make(base, 15, 700, QColor::fromRgba(NuvoPrimitiveColors::kNearBlack));
            m.meta = NuvoTextStyle::make(base, 12, 400, s.secondaryText);
            m.action = NuvoTextStyle::make(base, 13, 600, s.accent);
            return m;
        }();
        return metrics;
    }
};

// The one line height for headline and meta text; measuring and painting must both use it, or the
// media and actions would drift from the text.
int bookmarkTileLine(const NuvoTextStyle &style)
{
    return QFontMetrics(style.font).height();
}

// The card inside the row: the gap below it belongs to the row.
QRect bookmarkTileCard(const QRect &row, int inset)
{
    return row.adjusted(inset, 0, -inset, -BookmarkTileMetrics::standard().gap);
}

// Gives one fixed line for an unavailable row and at most two for a post. The width is raised to
// at least 1, as callers may pass 0 or less on a narrow row.
QStringList bookmarkTileLines(const MineBookmarkRow &row, int width)
{
    const BookmarkTileMetrics &m = BookmarkTileMetrics::standard();
    if (row.kind == MineBookmarkRow::Kind::unavailable)
        return { QStringLiteral("这条内容暂不可查看") };
    return PostFeedCardLayout::elidedLines(MineBookmarkRowDelegate::headline(row.post), m.headline.font, std::max(1, width), 2);
}


// Also turns down the empty value of an invalid index. Such a row is then 0 high, unpainted and
// deaf to clicks.
bool bookmarkTileValid(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<MineBookmarkRow>();
}

} // namespace

MineBookmarkRows::MineBookmarkRows(QObject *parent)
    : QAbstractListModel(parent)
{
}

void MineBookmarkRows::setRows(const QList<MineBookmarkRow> &rows)
{
    // applyInPlace refuses before it changes anything, so the reset still starts from the
    // untouched old list.
    if (applyInPlace(rows))
        return;
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

// Returns false when the change cannot be expressed as removals and insertions around rows that
// keep their order. The model's begin and end calls must enclose each change of m_rows, so views
// keep their selection and scroll position.
bool MineBookmarkRows::applyInPlace(const QList<MineBookmarkRow> &rows)
{
    const auto keyOf = [](const MineBookmarkRow &row) -> QString {
        // The kind is part of the key: a post that becomes unavailable goes from "p" to "u" before
        // the same id, so it is replaced as another row and not updated.
        return (row.kind == MineBookmarkRow::Kind::post ? QLatin1Char('p') : QLatin1Char('u')) + row.postId();
    };
    // The usual case, a page appended or flags changed: the old rows are where they were.
    qsizetype common = 0;
    const qsizetype shorter = std::min(rows.size(), m_rows.size());
    while (common < shorter && keyOf(m_rows[common]) == keyOf(rows[common]))
        ++common;
    // All old rows head the new list. From a, b to a, b, c, d common is 2 and rows 2 to 3 are
    // inserted; an empty old list comes here too, with common 0.
    if (common == m_rows.size()) {
        for (qsizetype i = 0; i < common; ++i) {
            if (!(m_rows[i] == rows[i])) {
                // Stored before the signal, because views read the row again when it arrives.
                m_rows[i] = rows[i];
                Q_EMIT dataChanged(index(int(i)), index(int(i)));
            }
        }
        if (rows.size() > common) {
            beginInsertRows({}, int(common), int(rows.size()) - 1);
            m_rows.append(rows.mid(common));
            endInsertRows();
        }
        return true;
    }
    QHash<QString, qsizetype> wanted;
    for (qsizetype i = 0; i < rows.size(); ++i)
        wanted.insert(keyOf(rows[i]), i);
    // The rows kept must stay in their order; a row listed twice or moved is a new order.
    if (wanted.size() != rows.size())
        return false;
    // The places of the kept rows in the new list must rise. From a, b, c to c, a the row a is at
    // 1, b is gone and c is at 0, which is below 1, so the change is refused.
    qsizetype last = -1;
    for (const MineBookmarkRow &row : std::as_const(m_rows)) {
        const auto found = wanted.constFind(keyOf(row));
        if (found == wanted.constEnd())
            continue;
        if (*found < last)
            return false;
        last = *found;
    }
    // Rows gone, from the end so the indexes before stay right.
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
        if (wanted.contains(keyOf(m_rows[i])))
            continue;
        // Neighbouring rows that go are removed as one run. From a, b, c, d with a and d kept, i
        // is 2 and first becomes 1, so rows 1 to 2 go in one step.
        qsizetype first = i;
        while (first > 0 && !wanted.contains(keyOf(m_rows[first - 1])))
            --first;
        beginRemoveRows({}, int(first), int(i));
        m_rows.remove(first, i - first + 1);
        endRemoveRows();
        i = first;
    }
    // Then the new rows in their places, and the kept ones that changed.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i < m_rows.size() && keyOf(m_rows[i]) == keyOf(rows[i])) {
            if (!(m_rows[i] == rows[i])) {
                m_rows[i] = rows[i];
                Q_EMIT dataChanged(index(int(i)), index(int(i)));
            }
            continue;
        }
        // Collects the new rows up to the next kept one. With a, d held and a, x, y, d wanted, i
        // is 1 and end stops at 3, so x and y are inserted as rows 1 to 2. Past the last held row,
        // the run goes on to the end.
        qsizetype end = i + 1;
        while (end < rows.size() && (i >= m_rows.size() || keyOf(m_rows[i]) != keyOf(rows[end])))
            ++end;
        beginInsertRows({}, int(i), int(end) - 1);
        for (qsizetype j = i; j < end; ++j)
            m_rows.insert(j, rows[j]);
        endInsertRows();
        // The loop's own increment then moves on to the first row after the run.
        i = end - 1;
    }
    return true;
}

int MineBookmarkRows::rowCount(const QModelIndex &parent) const
{
    // A flat list: no row has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MineBookmarkRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const MineBookmarkRow &row = m_rows[index.row()];
    // The delegate depends on getting the whole row here; the text roles serve other readers.
    if (role == RowRole)
        return QVariant::fromValue(row);
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return row.kind == MineBookmarkRow::Kind::post ? MineBookmarkRowDelegate::headline(row.post)
                                                       : QStringLiteral("这条内容暂不可查看");
    return {};
}

MineBookmarkRowDelegate::MineBookmarkRowDelegate(Now now, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_now(std::move(now))
{
}

// Takes the first of title, content and preview that is more than blanks. The result is empty when
// all three are blank.
QString MineBookmarkRowDelegate::headline(const FeedPost &post)
{
    if (!Text::trim(post.title).isEmpty())
        return Text::trim(post.title);
    if (!Text::trim(post.content).isEmpty())
        return Text::trim(post.content);
    return Text::trim(post.contentPreview);
}

void MineBookmarkRowDelegate::setMedia(MineCardMedia *media)
{
    // With null, mediaRect is empty and the cards leave no room for images.
    m_media = media;
}

// An empty rectangle means no image block: no media helper, an unavailable row or a height of 0.
// Only the left, top and width of row count, so it also works while the height is still being
// measured.
QRect MineBookmarkRowDelegate::mediaRect(const QRect &row, const MineBookmarkRow &content) const
{
    if (!m_media || content.kind != MineBookmarkRow::Kind::post)
        return {};
    const BookmarkTileMetrics &m = BookmarkTileMetrics::standard();
    const QRect card = bookmarkTileCard(row, m_inset);
    const int width = std::max(0, card.width() - 2 * m.padding);
    const int height = m_media->height(MineCardMedia::contentOf(content.post, std::numeric_limits<qreal>::infinity()), width);
    if (height <= 0)
        return {};
    const int lines = int(bookmarkTileLines(content, width).size());
    // Repeats the steps of paint down to the meta line. Two headline lines of 20 and a meta line
    // of 16 put the block 16 + 40 + 4 + 16 + 10 = 86 below the card's top.
    const int top = card.top() + m.padding + lines * bookmarkTileLine(m.headline) + m.lineGap + bookmarkTileLine(m.meta)
        + m.mediaGap;
    return QRect(card.left() + m.padding, top, width, height);
}

// First picks the actions for the row's state, then gives each its rectangle. A post offers moving
// and removal only while selected; an unavailable row offers removal at once, and moving out only
// if it is in a group.
QList<MineBookmarkRowDelegate::Hit> MineBookmarkRowDelegate::actions(const QRect &row, const MineBookmarkRow &content) const
{
    const BookmarkTileMetrics &m = BookmarkTileMetrics::standard();
    QList<Hit> hits;
    if (content.kind == MineBookmarkRow::Kind::post) {
        const QString organise = content.selected ? QStringLiteral("当前操作：")
                + (Text::trim(content.post.title).isEmpty() ? QStringLiteral("这条收藏") : Text::trim(content.post.title))
                                                  : QStringLiteral("整理收藏");
        hits.append({ MineBookmarkAction::organise, organise, {}, true });
        if (content.selected) {
            hits.append({ MineBookmarkAction::move, QStringLiteral("移动到分组"), {}, content.moveEnabled });
            hits.append({ MineBookmarkAction::unfavorite, QStringLiteral("取消收藏"), {}, content.unfavoriteEnabled });
        }
    } else {
        if (content.item.groupId)
            hits.append({ MineBookmarkAction::moveOut, QStringLiteral("移出分组，保留收藏"), {}, content.moveEnabled });
        hits.append({ MineBookmarkAction::unfavorite, QStringLiteral("取消收藏"), {}, content.unfavoriteEnabled });
    }
    // Under the text, side by side, wrapping onto another line when the card is too narrow.
    const QRect card = bookmarkTileCard(row, m_inset);
    const int lines = int(bookmarkTileLines(content, card.width() - 2 * m.padding).size());
    int top = card.top() + m.padding + lines * bookmarkTileLine(m.headline) + m.lineGap + bookmarkTileLine(m.meta)
        + m.lineGap;
    // bottom() is the last pixel inside, hence the 1. A block from 86 with height 100 ends at 185,
    // so the actions start at 186 + 10 - 4 = 192.
    if (const QRect media = mediaRect(row, content); !media.isEmpty())
        top = media.bottom() + 1 + m.mediaGap - m.lineGap;
    // Starting 6 further left than the text cancels the padding in the first action, so its label
    // lines up with the headline.
    const int start = card.left() + m.padding - m.actionPadding;
    const int right = card.right() - m.padding + m.actionPadding;
    int left = start;
    const QFontMetrics metrics(m.action.font);
    for (Hit &hit : hits) {
        // A label wider than the card, such as one with a long title, is cut to the card's width
        // and elided in paint.
        const int width = std::min(metrics.horizontalAdvance(hit.text) + 2 * m.actionPadding, std::max(0, right - start));
        // The first action of a line never wraps, however wide. Between 10 and 300, one of 120 at
        // 200 would end at 320, so it moves to 10 and 30 lower.
        if (left > start && left + width > right) {
            left = start;
            top += m.actionHeight;
        }
        hit.rect = QRect(left, top, width, m.actionHeight);
        left += width + m.actionGap;
    }
    return hits;
}

QSize MineBookmarkRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant value = index.data(MineBookmarkRows::RowRole);
    if (!bookmarkTileValid(value))
        return { option.rect.width(), 0 };
    // As tall as the text and the last line of actions, with the padding and the gap below.
    const BookmarkTileMetrics &m = BookmarkTileMetrics::standard();
    // A height of 0 is enough, since actions does not use the card's bottom.
    const QList<Hit> hits = actions(QRect(0, 0, option.rect.width(), 0), value.value<MineBookmarkRow>());
    const int bottom = hits.isEmpty() ? 0 : hits.back().rect.bottom() + 1;
    // The action's own padding counts towards the card's: a last line ending at 110 gives 110 + 16
    // - 6 + 12 = 132, the last 12 being the gap.
    return { option.rect.width(), bottom + m.padding - m.actionPadding + m.gap };
}

void MineBookmarkRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant value = index.data(MineBookmarkRows::RowRole);
    if (!bookmarkTileValid(value) || option.rect.isEmpty())
        return;
    const MineBookmarkRow row = value.value<MineBookmarkRow>();
    const BookmarkTileMetrics &m = BookmarkTileMetrics::standard();
    const MineCollectionStyle &s = MineCollectionStyle::standard();
    const QRect card = bookmarkTileCard(option.rect, m_inset);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(row.selected ? s.accent : s.divider, 1));
    painter->setBrush(s.rowBackground);
    painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), m.radius, m.radius);

    const int left = card.left() + m.padding;
    const int width = std::max(0, card.width() - 2 * m.padding);
    int y = card.top() + m.padding;
    painter->setFont(m.headline.font);
    painter->setPen(m.headline.color);
    const int lineHeight = bookmarkTileLine(m.headline);
    for (const QString &line : bookmarkTileLines(row, width)) {
        painter->drawText(QRect(left, y, width, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
    y += m.lineGap;
    // An unavailable row shows a fixed explanation in place of author and time. Without a clock
    // passed in, the age is taken against the current UTC time.
    const QString meta = row.kind == MineBookmarkRow::Kind::post
        ? row.post.author.displayName + QStringLiteral("  ·  ")
            + MineCollectionText::timeLabel(row.post.publishedAt,
                m_now ? m_now() : Instant::fromDateTime(QDateTime::currentDateTimeUtc()))
        : QStringLiteral("原内容已删除或访问权限改变");
    painter->setFont(m.meta.font);
    painter->setPen(m.meta.color);
    painter->drawText(QRect(left, y, width, bookmarkTileLine(m.meta)), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(m.meta.font).elidedText(meta, Qt::ElideRight, width));
    if (const QRect media = mediaRect(option.rect, row); !media.isEmpty())
        m_media->paint(*painter, MineCardMedia::contentOf(row.post, std::numeric_limits<qreal>::infinity()), index, media);

    painter->setFont(m.action.font);
    for (const Hit &hit : actions(option.rect, row)) {
        painter->setPen(hit.enabled ? m.action.color : s.secondaryText);
        // Leaves the padding free on both sides, as actions reckoned it into the width.
        painter->drawText(hit.rect, Qt::AlignCenter,
            QFontMetrics(m.action.font).elidedText(hit.text, Qt::ElideRight, hit.rect.width() - 2 * m.actionPadding));
    }
    painter->restore();
}

bool MineBookmarkRowDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Acts on the release of the left button alone; other events return false.
    if (event->type() != QEvent::MouseButtonRelease || static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
        return false;
    const QPoint point = static_cast<QMouseEvent *>(event)->position().toPoint();
    const QVariant value = index.data(MineBookmarkRows::RowRole);
    // The side insets and the gap below the card take no clicks.
    if (!bookmarkTileValid(value) || !bookmarkTileCard(option.rect, m_inset).contains(point))
        return false;
    // A copy, so it stays valid if a receiver of activated changes the model.
    const MineBookmarkRow row = value.value<MineBookmarkRow>();
    for (const Hit &hit : actions(option.rect, row)) {
        if (hit.rect.contains(point)) {
            // A disabled action still uses up the click; otherwise it would fall through and open
            // the post.
            if (hit.enabled)
                Q_EMIT activated(row.postId(), hit.action);
            return true;
        }
    }
    // Comes after the actions and before the card. If the media does not take the click, the post
    // opens instead.
    if (const QRect media = mediaRect(option.rect, row); media.contains(point) && m_media
        && m_media->activate(MineCardMedia::contentOf(row.post, std::numeric_limits<qreal>::infinity()), media, point))
        return true;
    if (row.kind == MineBookmarkRow::Kind::post)
        Q_EMIT activated(row.postId(), MineBookmarkAction::open);
    // An unavailable card gets here without a signal and still consumes the click.
    return true;
}
