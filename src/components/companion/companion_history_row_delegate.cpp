/*
 * Turns one service history segment into the strings and colours of a card row. An index yields a
 * segment, of() formats its fields as text, and cardOf() arranges them as title, badge, four lines
 * and a button. layoutFor() measures a card built by the same cardOf(), so its rectangles belong
 * to the card that cardAt() hands out.
 */
#include "components/companion/companion_history_row_delegate.h"

#include "api/companion/companion_history.h"
#include "components/companion/companion_formats.h"
#include "components/companion/companion_style.h"
#include "stores/paging/paged_list_model.h"

namespace {

constexpr int kHistoryBlockGap = 10;

// Both callers test the result for null before they read the segment.
const CompanionServiceHistory *historySegmentAt(const QModelIndex &index)
{
    return PagedListModel::itemOf<CompanionServiceHistory>(index);
}

} // namespace

CompanionHistoryRowContent CompanionHistoryRowContent::of(const CompanionServiceHistory &segment)
{
    CompanionHistoryRowContent content;
    content.title = segment.productTitle;
    content.status = companionHistoryStatus(segment.status);
    content.start = companionTime(segment.startAt);
    content.end = QStringLiteral("至 ") + companionTime(segment.endAt);
    content.pay = QStringLiteral("本段约定报酬 ") + companionMoney(segment.providerIncomeMinor);
    // first() needs a non-empty list. Without appeals the string stays empty, and cardOf() still
    // passes it on as the fourth line.
    if (!segment.appeals.isEmpty())
        content.appeal = QStringLiteral("最近申诉：") + companionHistoryAppealStatus(segment.appeals.first().status);
    return content;
}

CompanionCardRow CompanionHistoryRowDelegate::cardOf(const CompanionHistoryRowContent &content)
{
    const CompanionStyle &style = CompanionStyle::standard();
    return { content.title, content.status,
        { { content.start, style.cardLine.font, style.cardLine.color, kHistoryBlockGap },
            { content.end, style.cardLine.font, style.cardLine.color },
            { content.pay, style.cardLine.font, style.cardTitle.color, kHistoryBlockGap },
            { content.appeal, style.cardLine.font, style.accent } },
        kOpenText };
}

CompanionHistoryRowDelegate::Layout CompanionHistoryRowDelegate::layoutFor(
    const QRect &row, const CompanionHistoryRowContent &content)
{
    const CompanionCardRowLayout card = companionCardRowLayout(row, cardOf(content));
    // Lines are taken by position in the order cardOf() lists them: 0 start, 1 end, 2 pay, 3
    // appeal. Adding or moving a line there must be matched here.
    return { card.card, card.title, card.badge, card.lines.at(0), card.lines.at(1), card.lines.at(2), card.lines.at(3),
        card.button };
}

std::optional<CompanionCardRow> CompanionHistoryRowDelegate::cardAt(const QModelIndex &index) const
{
    const CompanionServiceHistory *segment = historySegmentAt(index);
    if (!segment)
        return std::nullopt;
    return cardOf(CompanionHistoryRowContent::of(*segment));
}

QString CompanionHistoryRowDelegate::idAt(const QModelIndex &index) const
{
    const CompanionServiceHistory *segment = historySegmentAt(index);
    return segment ? segment->id : QString();
}
