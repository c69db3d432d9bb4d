/*
 * Turns a replacement offer into the generic card row of the companion lists. The offer is read
 * from the model, its texts are chosen first, and fonts and colours are added in a second step.
 * The layout method sends the same card through the shared card layout and gives its rectangles
 * names, so it follows whatever the card contains.
 */
#include "components/companion/companion_replacement_row_delegate.h"

#include "api/companion/companion_replacement.h"
#include "components/companion/companion_formats.h"
#include "components/companion/companion_style.h"
#include "stores/paging/paged_list_model.h"

namespace {

constexpr int kReplacementBlockGap = 10;

const CompanionReplacement *replacementAt(const QModelIndex &index)
{
    return PagedListModel::itemOf<CompanionReplacement>(index);
}

} // namespace

// Texts that do not apply stay empty rather than being marked in some other way: handover without
// the ready status, pay without an income.
CompanionReplacementRowContent CompanionReplacementRowContent::of(const CompanionReplacement &offer)
{
    CompanionReplacementRowContent content;
    content.title = offer.productTitle.isEmpty() ? QStringLiteral("服务人员替换") : offer.productTitle;
    content.status = companionReplacementStatus(offer.status);
    content.provider = QStringLiteral("新人员：") + (offer.providerName.isEmpty() ? QStringLiteral("待确认") : offer.providerName);
    content.start = companionTime(offer.startAt);
    content.end = QStringLiteral("至 ") + companionTime(offer.endAt);
    if (offer.status == u"ready")
        content.handover = QStringLiteral("原服务人员继续履约，需现场交接后才切换。");
    // Tests whether an income is present, not its amount, so an income of 0 still gets a line.
    if (offer.newProviderIncomeMinor)
        content.pay = QStringLiteral("本次承接报酬 ") + companionMoney(*offer.newProviderIncomeMinor);
    return content;
}

CompanionCardRow CompanionReplacementRowDelegate::cardOf(const CompanionReplacementRowContent &content)
{
    const CompanionStyle &style = CompanionStyle::standard();
    // The order of the five lines is fixed, because layoutFor picks them by index. Handover and
    // pay stay in the list even when empty, so the positions after them do not shift.
    return { content.title, content.status,
        { { content.provider, style.cardName.font, style.cardName.color, kReplacementBlockGap },
            { content.start, style.cardLine.font, style.cardLine.color },
            { content.end, style.cardLine.font, style.cardLine.color },
            { content.handover, style.cardLine.font, style.accent },
            { content.pay, style.cardName.font, style.cardTitle.color } },
        kOpenText };
}

CompanionReplacementRowDelegate::Layout CompanionReplacementRowDelegate::layoutFor(
    const QRect &row, const CompanionReplacementRowContent &content)
{
    // Needs one rectangle for each line of the card, as at() fails on a missing index. A line
    // added to or moved in cardOf must be matched here.
    const CompanionCardRowLayout card = companionCardRowLayout(row, cardOf(content));
    return { card.card, card.title, card.badge, card.lines.at(0), card.lines.at(1), card.lines.at(2), card.lines.at(3),
        card.lines.at(4), card.button };
}

std::optional<CompanionCardRow> CompanionReplacementRowDelegate::cardAt(const QModelIndex &index) const
{
    const CompanionReplacement *offer = replacementAt(index);
    // An index without an offer gives no card, and idAt answers the same case with an empty id.
    if (!offer)
        return std::nullopt;
    return cardOf(CompanionReplacementRowContent::of(*offer));
}

QString CompanionReplacementRowDelegate::idAt(const QModelIndex &index) const
{
    const CompanionReplacement *offer = replacementAt(index);
    return offer ? offer->id : QString();
}
