/*
 * Keeps mention entities on the right characters while the text around them changes. Input edits
 * go through setValue, which compares the new text with the last published one and shifts or drops
 * entities; a picked member goes through selectMention, which works out the entities itself. Both
 * end in publish, which sets the remembered text and the state before it signals. Offsets and
 * lengths count QString's UTF-16 units.
 */
#include "viewmodels/messages/conversation_mention_controller.h"

#include "models/chat/chat_group_member.h"
#include "utils/text.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

bool isMentionMark(QChar character)
{
    // Both marks open a query, but selectMention writes a plain "@" over either one, the form
    // matchesMention requires.
    return character == QLatin1Char('@') || character == QChar(0xFF20);
}

void sortMentionsByOffset(QList<ImMentionEntity> &mentions)
{
    std::stable_sort(mentions.begin(), mentions.end(),
        [](const ImMentionEntity &a, const ImMentionEntity &b) { return a.offset < b.offset; });
}

} // namespace

ConversationMentionController::ConversationMentionController(QObject *parent)
    : ScreenStateHolder({}, {}, ActionGuard::kDefaultInterval, {}, parent)
{
}

void ConversationMentionController::setValue(const ImTextEditingValue &value)
{
    if (value == state().value)
        return;
    publish(value, reconciledMentions(value.text));
}

void ConversationMentionController::publish(const ImTextEditingValue &value, QList<ImMentionEntity> mentions)
{
    const bool valueMoved = !(value == state().value);
    // Has to change together with the entities: reconciledMentions reads their offsets as
    // positions in this text.
    m_lastText = value.text;
    setState(ConversationMentionText { value, std::move(mentions) });
    if (valueMoved)
        Q_EMIT valueChanged();
}

void ConversationMentionController::setText(const QString &text)
{
    setValue(ImTextEditingValue::collapsed(text, int(text.size())));
}

bool ConversationMentionController::isBoundary(QChar character)
{
    return character == QLatin1Char(' ') || character == QLatin1Char('\n') || character == QLatin1Char('\t');
}

bool ConversationMentionController::matchesMention(const QString &text, const ImMentionEntity &entity)
{
    if (entity.offset < 0 || entity.offset + entity.length > text.size())
        return false;
    // The length includes the mark: for the name "Ann" it is 4, while 3 would compare "@An" and
    // fail.
    return QStringView(text).mid(entity.offset, entity.length) == QString(QLatin1Char('@') + entity.displayName);
}

std::optional<ConversationMentionQuery> ConversationMentionController::activeQuery() const
{
    const QString &text = state().value.text;
    const int caret = state().value.selectionExtent;
    if (state().value.selectionBase != caret || caret < 0 || caret > text.size())
        return std::nullopt;
    for (const ImMentionEntity &mention : state().mentions) {
        // Without this test the caret right behind a finished "@Ann" would open a query for "Ann"
        // again. For a mention at 0 of length 4, carets 1 to 4 are refused.
        if (mention.offset < caret && caret <= mention.offset + mention.length)
            return std::nullopt;
    }
    int mark = -1;
    // The nearest mark decides. "hi @an" with the caret at 6 gives start 3, end 6 and "an"; "@a@b"
    // with the caret at 4 gives nothing, because the mark at 2 follows a letter and the one at 0
    // is not tried.
    for (int i = caret - 1; i >= 0; --i) {
        const QChar character = text.at(i);
        if (isBoundary(character))
            return std::nullopt;
        if (isMentionMark(character)) {
            mark = i;
            break;
        }
    }
    if (mark < 0)
        return std::nullopt;
    if (mark > 0 && !isBoundary(text.at(mark - 1)))
        return std::nullopt;
    return ConversationMentionQuery { mark, caret, text.mid(mark + 1, caret - mark - 1) };
}

bool ConversationMentionController::selectMention(const ChatGroupMember &member)
{
    const std::optional<ConversationMentionQuery> query = activeQuery();
    const QString imUserId = Text::trim(member.imUserId);
    const QString nickname = Text::trim(member.nickname);
    if (!query || member.userId <= 0 || imUserId.isEmpty() || nickname.isEmpty())
        return false;
    const QString &text = state().value.text;
    const int caret = query->end;
    QString token = QLatin1Char('@') + nickname;
    if (caret >= text.size() || !isBoundary(text.at(caret)))
        token += QLatin1Char(' ');
    // For "hi @an" and the nickname "Anna" the token "@Anna " has 6 characters: the caret moves
    // from 6 to 9 and delta is 3.
    const int newCaret = query->start + int(token.size());
    const int delta = newCaret - caret;

    QList<ImMentionEntity> mentions;
    for (const ImMentionEntity &mention : state().mentions) {
        // An entity that overlaps the replaced stretch passes neither test and is dropped.
        if (mention.offset + mention.length <= query->start)
            mentions.append(mention);
        else if (mention.offset >= caret)
            mentions.append(mention.shifted(delta));
    }
    // The length covers the mark and the nickname but not the added space. The entity is appended
    // last, so the list is sorted again; highlightedMentions relies on that order.
    mentions.append(ImMentionEntity { member.userId, imUserId, nickname, query->start, qint64(nickname.size()) + 1 });
    sortMentionsByOffset(mentions);

    QString replaced = text;
    replaced.replace(query->start, caret - query->start, token);
    // The entities are already in line with the replaced text: published as they are.
    publish(ImTextEditingValue::collapsed(replaced, newCaret), std::move(mentions));
    return true;
}

QList<ImMentionEntity> ConversationMentionController::reconciledMentions(const QString &newText) const
{
    if (newText == m_lastText)
        return state().mentions;
    const QString &oldText = m_lastText;
    const qsizetype oldLength = oldText.size();
    const qsizetype newLength = newText.size();
    qsizetype prefix = 0;
    while (prefix < oldLength && prefix < newLength && oldText.at(prefix) == newText.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    // The bounds keep the suffix from counting characters the prefix already took: from "aa" to
    // "aaa" the prefix is 2 and the suffix stays 0.
    while (suffix < oldLength - prefix && suffix < newLength - prefix
        && oldText.at(oldLength - 1 - suffix) == newText.at(newLength - 1 - suffix))
        ++suffix;

    QList<ImMentionEntity> mentions;
    for (const ImMentionEntity &mention : state().mentions) {
        std::optional<ImMentionEntity> kept;
        // Deleting an "n" from "@Ann hi" gives prefix 3 and suffix 3: the mention ends at 4, past
        // the prefix, and starts before 4, where the suffix begins, so it is dropped. Putting "x"
        // in front gives prefix 0 and suffix 7, and the mention moves to 1.
        if (mention.offset + mention.length <= prefix)
            kept = mention;
        else if (mention.offset >= oldLength - suffix)
            kept = mention.shifted(newLength - oldLength);
        if (kept && matchesMention(newText, *kept))
            mentions.append(*kept);
    }
    return mentions;
}

QList<ImMentionEntity> ConversationMentionController::highlightedMentions() const
{
    QList<ImMentionEntity> highlighted;
    qint64 previousEnd = 0;
    for (const ImMentionEntity &mention : state().mentions) {
        if (!matchesMention(state().value.text, mention) || mention.offset < previousEnd)
            continue;
        highlighted.append(mention);
        previousEnd = mention.offset + mention.length;
    }
    return highlighted;
}

ConversationMentionPayload ConversationMentionController::payload() const
{
    const QString &raw = state().value.text;
    // Must count exactly the characters Text::trim drops at the front, since the offsets are moved
    // back by it. For "  @Ann " lead is 2 and end is 6, so a mention at 2 of length 4 is kept with
    // offset 0.
    qsizetype lead = 0;
    while (lead < raw.size() && Text::isTrimSpace(raw.at(lead).unicode()))
        ++lead;
    ConversationMentionPayload result;
    result.text = Text::trim(raw);
    const qint64 end = lead + result.text.size();
    for (const ImMentionEntity &mention : state().mentions) {
        if (mention.offset >= lead && mention.offset + mention.length <= end && matchesMention(raw, mention))
            result.mentions.append(mention.shifted(-lead));
    }
    return result;
}
