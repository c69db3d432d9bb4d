#include "components/messages/message_timeline_model.h"

#include "components/messages/c2c_read_receipt_label.h"
#include "components/messages/message_timeline_rules.h"
#include "models/im/im_message_merge.h"
#include "utils/clock.h"

#include <utility>

MessageTimelineModel::MessageTimelineModel(QObject *parent)
    : MessageTimelineModel(QTimeZone::systemTimeZone(), Clock::system(), parent)
{
}

MessageTimelineModel::MessageTimelineModel(const QTimeZone &zone, Clock &clock, QObject *parent)
    : QAbstractListModel(parent)
    , m_zone(zone)
    , m_clock(&clock)
{
}

void MessageTimelineModel::setInput(MessageTimelineInput input)
{
    const MessageTimelineInput old = std::exchange(m_input, std::move(input));
    if (prependInPlace(old))
        return;
    const MessageTimelineDerived oldDerived = std::exchange(m_derived, MessageTimelineRowBuilder::derive(m_input));
    applyRows(MessageTimelineRowBuilder::build(m_input, m_zone), old, oldDerived);
    indexRows();
}

void MessageTimelineModel::indexRows()
{
    // The rows are one list from the top after applyRows().
    m_rowShift = 0;
    m_rowOfMessage = QList<int>(m_input.messages.size(), -1);
    // Through plain pointers, once a row of the whole history (the developer build calls out for every access).
    int *const rowOfMessage = m_rowOfMessage.data();
    const MessageTimelineRow *const rows = m_rows.constData();
    for (qsizetype i = 0, count = m_rows.size(); i < count; ++i) {
        if (rows[i].kind == MessageTimelineRowKind::Message)
            rowOfMessage[rows[i].messageIndex] = int(i);
    }
}

const MessageTimelineRow &MessageTimelineModel::resolvedRow(int at) const
{
    // Read without detaching: while the model reports a change the lists may share their rows with the old ones.
    if (const MessageTimelineRow &kept = rowRef(at); MessageTimelineRowBuilder::isResolved(kept))
        return kept;
    const int front = int(m_frontRows.size());
    MessageTimelineRow &row = at < front ? m_frontRows[front - 1 - at] : m_rows[at - front];
    if (!MessageTimelineRowBuilder::isResolved(row)) {
        MessageTimelineRowBuilder::resolve(m_input, m_derived, row);
        (at < front ? m_frontExtras[front - 1 - at] : m_extras[at - front]) = extrasOf(row);
    }
    return row;
}

void MessageTimelineModel::resolveAll(const MessageTimelineInput &input, const MessageTimelineDerived &derived,
    QList<MessageTimelineRow> &rows, QList<Extras> &extras)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        MessageTimelineRow &row = rows[i];
        if (MessageTimelineRowBuilder::isResolved(row))
            continue;
        MessageTimelineRowBuilder::resolve(input, derived, row);
        extras[i] = extrasOf(input, derived, row);
    }
}

bool MessageTimelineModel::sameSurroundings(const MessageTimelineInput &a, const MessageTimelineInput &b)
{
    // Everything but the messages that a row or its extras read.
    if (!(a.peerReadTime == b.peerReadTime && a.groupReadReceipts == b.groupReadReceipts
            && a.peerAvatarUrl == b.peerAvatarUrl && a.myAvatarUrl == b.myAvatarUrl && a.myNickname == b.myNickname
            && a.currentUserId == b.currentUserId && a.recallingIds == b.recallingIds && a.recalledIds == b.recalledIds
            && a.showMemberNicknames == b.showMemberNicknames && a.memberProfiles == b.memberProfiles
            && a.friendRemarks == b.friendRemarks && a.viewerRole == b.viewerRole && a.isGroup == b.isGroup
            && a.voicePlayback == b.voicePlayback && a.voicePlaybackOffered == b.voicePlaybackOffered
            && a.namesRevision == b.namesRevision && a.mediaDrafts.size() == b.mediaDrafts.size()))
        return false;
    for (auto left = a.mediaDrafts.begin(), right = b.mediaDrafts.begin(); left != a.mediaDrafts.end(); ++left, ++right) {
        const ImMediaDraft &x = left->second;
        const ImMediaDraft &y = right->second;
        if (left->first != right->first || x.label() != y.label() || x.progress() != y.progress()
            || x.phase() != y.phase() || x.source().path != y.source().path)
            return false;
    }
    return true;
}

bool MessageTimelineModel::prependInPlace(const MessageTimelineInput &old)
{
    // Older messages put in front of unchanged ones: only the new rows are built, the old first message's row
    // is looked at again (its divider and run start depend on its new predecessor) and so are the replies that
    // quote a message now loaded. Anything else goes the whole way.
    const QList<ImMessage> &messages = m_input.messages;
    const qsizetype oldCount = old.messages.size();
    const int added = int(messages.size() - oldCount);
    if (oldCount == 0 || added <= 0 || rowTotal() == 0 || rowRef(0).kind != MessageTimelineRowKind::TimeDivider
        || !sameSurroundings(old, m_input))
        return false;
    // A message whose row was read must be the same in every field; the others only in what places their rows
    // (nothing was drawn or measured from the rest of them). Once a message of the whole history: read through
    // plain pointers, as the developer build calls out for every element access.
    const ImMessage *const nowMessages = messages.constData() + added;
    const ImMessage *const wasMessages = old.messages.constData();
    const int *const rowOfMessage = m_rowOfMessage.constData();
    const qsizetype indexed = m_rowOfMessage.size();
    const int total = rowTotal();
    for (qsizetype i = 0; i < oldCount; ++i) {
        const int row = i < indexed ? rowOfMessage[i] + m_rowShift : -1;
        const bool read
            = row < 0 || row >= total || MessageTimelineRowBuilder::isResolved(std::as_const(*this).rowRef(row));
        if (!(read ? nowMessages[i] == wasMessages[i]
                   : MessageTimelineRowBuilder::samePlace(nowMessages[i], wasMessages[i])))
            return false;
    }
    // The ids whose lookups the older messages change: ones not loaded before, and ones now known recalled.
    QSet<QString> newIds;
    for (int i = 0; i < added; ++i) {
        const ImMessage &message = messages.at(i);
        const QString id = message.id.trimmed();
        if (!id.isEmpty()
            && (!m_derived.isLoaded(id)
                || (message.visibility == ImMessageVisibility::Recalled && !m_derived.knownRecalledIds.contains(id))))
            newIds.insert(id);
    }
    // The rows whose drawing the older messages may change, as they were: the old first message (its divider
    // and run start depend on its new predecessor) and the replies that quote one of those ids. Bare rows are
    // resolved under the old input to compare with.
    const int oldFirstAt = 1;
    struct Before {
        int at = 0; // among the old rows
        MessageTimelineRow row;
        Extras extras;
    };
    QList<Before> before;
    const auto remember = [&](int at) {
        MessageTimelineRow row = rowRef(at);
        Extras extras = extrasRef(at);
        if (!MessageTimelineRowBuilder::isResolved(row)) {
            MessageTimelineRowBuilder::resolve(old, m_derived, row);
            extras = extrasOf(old, m_derived, row);
        }
        before.append({ at, std::move(row), std::move(extras) });
    };
    remember(oldFirstAt);
    if (!newIds.isEmpty()) {
        // The rows kept in front (top row last), then the others; remembered once the scan is done, as
        // remembering a row may detach the lists.
        const int front = int(m_frontRows.size());
        const MessageTimelineRow *const frontRows = m_frontRows.constData();
        const MessageTimelineRow *const rows = m_rows.constData();
        QList<int> quoting;
        for (int at = oldFirstAt + 1; at < total; ++at) {
            const MessageTimelineRow &row = at < front ? frontRows[front - 1 - at] : rows[at - front];
            if (row.kind != MessageTimelineRowKind::Message)
                continue;
            const ImMessage &message = wasMessages[row.messageIndex];
            if (message.replyTo && newIds.contains(message.replyTo->providerMessageId.trimmed()))
                quoting.append(at);
        }
        for (const int at : std::as_const(quoting))
            remember(at);
    }

    MessageTimelineRowBuilder::derivePrepended(m_input, added, m_derived);
    QList<MessageTimelineRow> front = MessageTimelineRowBuilder::build(m_input, m_zone, 0, added);
    MessageTimelineRow firstRow = front.takeLast();
    const bool keepsDivider = !front.isEmpty() && front.last().kind == MessageTimelineRowKind::TimeDivider
        && front.last().messageIndex == added;
    if (keepsDivider)
        front.removeLast();

    // The old rows name their messages at their new places before the view hears of anything, and the new
    // messages have their rows' places.
    for (QList<MessageTimelineRow> *list : { &m_frontRows, &m_rows }) {
        for (MessageTimelineRow &row : *list)
            row.messageIndex += added;
    }
    const int inserted = int(front.size());
    const int removed = keepsDivider ? 0 : 1;
    const int shift = m_rowShift - removed + inserted;
    m_rowOfMessage.insert(0, added, -1);
    for (int i = 0; i < inserted; ++i) {
        if (front.at(i).kind == MessageTimelineRowKind::Message)
            m_rowOfMessage[front.at(i).messageIndex] = i - shift;
    }
    if (removed) {
        beginRemoveRows({}, 0, 0);
        if (m_frontRows.isEmpty()) {
            m_rows.removeFirst();
            m_extras.removeFirst();
        } else {
            m_frontRows.removeLast();
            m_frontExtras.removeLast();
        }
        m_revisions.removeFirst();
        m_rowShift -= 1;
        endRemoveRows();
    }
    if (inserted > 0) {
        beginInsertRows({}, 0, inserted - 1);
        // The rows put in front go to the end of the front list (which holds them last row first), so the
        // old rows stay where they are in memory. They are resolved when first read.
        m_revisions.insert(0, inserted, 0);
        for (int i = inserted - 1; i >= 0; --i) {
            m_frontExtras.append(Extras {});
            m_revisions[i] = m_nextRevision++;
            m_frontRows.append(std::move(front[i]));
        }
        m_rowShift += inserted;
        endInsertRows();
    }

    // The rows remembered above, at their new places, resolved again under the new input.
    const int moved = inserted - removed;
    for (Before &was : before) {
        const int at = was.at + moved;
        MessageTimelineRow row = was.at == oldFirstAt ? std::move(firstRow) : rowRef(at);
        row.identity.clear();
        MessageTimelineRowBuilder::resolve(m_input, m_derived, row);
        Extras extras = extrasOf(row);
        was.row.messageIndex += added;
        const bool same = row == was.row && extras == was.extras;
        rowRef(at) = std::move(row);
        extrasRef(at) = std::move(extras);
        if (same)
            continue;
        m_revisions[at] = m_nextRevision++;
        Q_EMIT dataChanged(index(at), index(at));
    }
    return true;
}

bool MessageTimelineModel::sameContent(
    const MessageTimelineRow &a, const ImMessage &oldMessage, const MessageTimelineRow &b) const
{
    if (!(a.kind == b.kind && a.identity == b.identity))
        return false;
    if (a.kind == MessageTimelineRowKind::TimeDivider)
        return oldMessage.sentAt == m_input.messages.at(b.messageIndex).sentAt;
    MessageTimelineRow left = a;
    left.messageIndex = b.messageIndex;
    return left == b && oldMessage == m_input.messages.at(b.messageIndex);
}

MessageTimelineModel::Extras MessageTimelineModel::extrasOf(
    const MessageTimelineInput &input, const MessageTimelineDerived &derived, const MessageTimelineRow &row)
{
    Extras extras;
    if (row.kind != MessageTimelineRowKind::Message)
        return extras;
    const ImMessage &message = input.messages.at(row.messageIndex);
    extras.showNames = input.showMemberNicknames;
    extras.namesRevision = input.namesRevision;
    if (const auto draft = input.mediaDrafts.find(message.id); draft != input.mediaDrafts.end()) {
        extras.draftLabel = draft->second.label();
        extras.draftProgress = draft->second.progress().value_or(-1);
        extras.draftUploading = draft->second.phase() == ImMediaPhase::uploading;
        extras.draftPath = draft->second.source().path;
    }
    if (message.isMine) {
        if (const auto receipt = input.groupReadReceipts.constFind(message.id); receipt != input.groupReadReceipts.constEnd())
            extras.groupReceipt = *receipt;
        extras.c2cRead = int(C2cReadReceiptLabel::status(message, input.peerReadTime));
    }
    if (message.kind == ImMessageKind::Voice && input.voicePlayback.belongsTo(message.id)) {
        extras.voiceStatus = int(input.voicePlayback.status);
        extras.voicePositionMs = input.voicePlayback.position.count();
    }
    if (message.replyTo) {
        const QString quoted = message.replyTo->providerMessageId.trimmed();
        extras.replyRecalled = derived.knownRecalledIds.contains(quoted);
        extras.replyLoaded = derived.isLoaded(quoted);
    }
    return extras;
}

void MessageTimelineModel::reportChanged(const QList<MessageTimelineRow> &oldRows,
    const QList<ImMessage> &oldMessages, const QList<Extras> &oldExtras, int oldFrom, int newFrom, int count)
{
    // A row whose record, message or drawn extras moved gets a new revision (its cached layout is dropped),
    // and the view is told of each run of such rows.
    int first = -1;
    for (int i = 0; i < count; ++i) {
        const int at = newFrom + i;
        const MessageTimelineRow &before = oldRows.at(oldFrom + i);
        const bool same = sameContent(before, oldMessages.at(before.messageIndex), m_rows.at(at))
            && oldExtras.at(oldFrom + i) == m_extras.at(at);
        if (!same) {
            m_revisions[at] = m_nextRevision++;
            if (first < 0)
                first = at;
        }
        if ((same || i == count - 1) && first >= 0) {
            const int last = same ? at - 1 : at;
            Q_EMIT dataChanged(index(first), index(last));
            first = -1;
        }
    }
}

void MessageTimelineModel::joinFrontRows()
{
    if (m_frontRows.isEmpty())
        return;
    QList<MessageTimelineRow> rows;
    rows.reserve(rowTotal());
    QList<Extras> extras;
    extras.reserve(rowTotal());
    for (qsizetype i = m_frontRows.size() - 1; i >= 0; --i) {
        rows.append(std::move(m_frontRows[i]));
        extras.append(std::move(m_frontExtras[i]));
    }
    for (MessageTimelineRow &row : m_rows)
        rows.append(std::move(row));
    for (Extras &rowExtras : m_extras)
        extras.append(std::move(rowExtras));
    m_frontRows.clear();
    m_frontExtras.clear();
    m_rows = std::move(rows);
    m_extras = std::move(extras);
}

MessageTimelineRow &MessageTimelineModel::rowRef(int row)
{
    const int front = int(m_frontRows.size());
    return row < front ? m_frontRows[front - 1 - row] : m_rows[row - front];
}

const MessageTimelineRow &MessageTimelineModel::rowRef(int row) const
{
    const int front = int(m_frontRows.size());
    return row < front ? m_frontRows.at(front - 1 - row) : m_rows.at(row - front);
}

MessageTimelineModel::Extras &MessageTimelineModel::extrasRef(int row)
{
    const int front = int(m_frontExtras.size());
    return row < front ? m_frontExtras[front - 1 - row] : m_extras[row - front];
}

QList<MessageTimelineRow> MessageTimelineModel::rows() const
{
    QList<MessageTimelineRow> rows;
    rows.reserve(rowTotal());
    for (int i = 0; i < rowTotal(); ++i)
        rows.append(resolvedRow(i));
    return rows;
}

void MessageTimelineModel::applyRows(
    QList<MessageTimelineRow> rows, const MessageTimelineInput &old, const MessageTimelineDerived &oldDerived)
{
    const QList<ImMessage> &oldMessages = old.messages;
    // The rows compared below are one list from the top, each resolved under its own input; with nothing to
    // compare the new rows stay bare.
    joinFrontRows();
    QList<MessageTimelineRow> oldRows = std::exchange(m_rows, {});
    QList<Extras> oldExtras = std::exchange(m_extras, {});
    const qsizetype oldCount = oldRows.size();
    const qsizetype newCount = rows.size();
    m_extras = QList<Extras>(newCount);
    if (oldCount > 0 && newCount > 0) {
        resolveAll(old, oldDerived, oldRows, oldExtras);
        resolveAll(m_input, m_derived, rows, m_extras);
    }
    const auto fresh = [this](qsizetype count) {
        QList<quint64> revisions(count);
        quint64 *const revision = revisions.data();
        for (qsizetype i = 0; i < count; ++i)
            revision[i] = m_nextRevision++;
        return revisions;
    };

    // The rows after the first old message line up with the new rows at the same distance from the end
    // when older messages were put in front; with new messages after the last, they line up from the top.
    const auto linesUp = [&](qsizetype oldFrom, qsizetype newFrom, qsizetype count) {
        for (qsizetype i = 0; i < count; ++i) {
            const MessageTimelineRow &a = oldRows.at(oldFrom + i);
            const MessageTimelineRow &b = rows.at(newFrom + i);
            if (a.kind != b.kind || a.identity != b.identity)
                return false;
        }
        return true;
    };

    if (oldCount > 0 && newCount > 0) {
        // Same rows, or messages added at either end: keep the old rows' places.
        if (newCount >= oldCount) {
            const qsizetype added = newCount - oldCount;
            // Older messages in front. The old first message may lose its divider to a predecessor: compare
            // from the old first message row.
            const int oldFirstMessage = oldRows.first().kind == MessageTimelineRowKind::TimeDivider ? 1 : 0;
            if (added > 0 && oldCount > oldFirstMessage) {
                const qsizetype tail = oldCount - oldFirstMessage;
                const qsizetype newFrom = newCount - tail;
                if (newFrom >= 0 && linesUp(oldFirstMessage, newFrom, tail)) {
                    const bool dividerGone = oldFirstMessage == 1
                        && (newFrom == 0 || rows.at(newFrom - 1).kind != MessageTimelineRowKind::TimeDivider
                            || rows.at(newFrom - 1).identity != oldRows.first().identity);
                    // While the view hears of the removal and the insert, the old rows stand in with their
                    // message indexes moved past the messages put in front.
                    const int shiftBy = int(m_input.messages.size() - oldMessages.size());
                    QList<MessageTimelineRow> interim = oldRows;
                    for (MessageTimelineRow &row : interim)
                        row.messageIndex += shiftBy;
                    QList<Extras> newExtras = std::exchange(m_extras, oldExtras);
                    m_rows = interim;
                    if (dividerGone) {
                        beginRemoveRows({}, 0, 0);
                        m_rows.removeFirst();
                        m_revisions.removeFirst();
                        m_extras.removeFirst();
                        endRemoveRows();
                        oldExtras.removeFirst();
                    }
                    const QList<MessageTimelineRow> kept = dividerGone ? oldRows.mid(1) : oldRows;
                    const qsizetype insertCount = newCount - kept.size();
                    beginInsertRows({}, 0, int(insertCount - 1));
                    m_rows = std::move(rows);
                    m_revisions = fresh(insertCount) + m_revisions;
                    m_extras = std::move(newExtras);
                    endInsertRows();
                    const qsizetype keptFrom = insertCount;
                    reportChanged(kept, oldMessages, oldExtras, 0, int(keptFrom), int(kept.size()));
                    return;
                }
            }
            if (linesUp(0, 0, oldCount)) {
                m_rows = oldRows;
                if (added > 0) {
                    QList<Extras> newExtras = std::exchange(m_extras, oldExtras);
                    beginInsertRows({}, int(oldCount), int(newCount - 1));
                    m_rows = std::move(rows);
                    m_revisions += fresh(added);
                    m_extras = std::move(newExtras);
                    endInsertRows();
                } else {
                    m_rows = std::move(rows);
                }
                reportChanged(oldRows, oldMessages, oldExtras, 0, 0, int(oldCount));
                return;
            }
        }
    }
    beginResetModel();
    m_rows = std::move(rows);
    m_revisions = fresh(m_rows.size());
    endResetModel();
}

const MessageTimelineRow *MessageTimelineModel::rowAt(int row) const
{
    return row >= 0 && row < rowTotal() ? &resolvedRow(row) : nullptr;
}

const ImMessage *MessageTimelineModel::messageAt(int row) const
{
    return row >= 0 && row < rowTotal() ? &m_input.messages.at(rowRef(row).messageIndex) : nullptr;
}

int MessageTimelineModel::rowOfIdentity(const QString &identity) const
{
    if (identity.isEmpty())
        return -1;
    // Most identities are the trimmed id, which the derived ids find (of two messages with one id, the later);
    // capture notices, messages without an id and a later message with the id but another identity are looked
    // for from the end, the later of two rows with one identity first.
    const QList<ImMessage> &messages = m_input.messages;
    const int candidate = m_derived.indexOf(identity);
    if (candidate >= 0 && candidate < m_rowOfMessage.size() && imMessageIdentity(messages.at(candidate)) == identity)
        return m_rowOfMessage.at(candidate) + m_rowShift;
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        if (imMessageIdentity(messages.at(i)) == identity)
            return i < m_rowOfMessage.size() ? m_rowOfMessage.at(i) + m_rowShift : -1;
    }
    return -1;
}

QString MessageTimelineModel::dividerText(int row) const
{
    const ImMessage *message = messageAt(row);
    return message ? MessageTimelineRules::formatMessageTime(message->sentAt, m_clock->now(), m_zone) : QString();
}

int MessageTimelineModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rowTotal();
}

QVariant MessageTimelineModel::data(const QModelIndex &index, int role) const
{
    if (index.row() < 0 || index.row() >= rowTotal() || index.parent().isValid())
        return {};
    const MessageTimelineRow *row = &rowRef(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row->kind == MessageTimelineRowKind::TimeDivider ? dividerText(index.row())
                                                                : m_input.messages.at(row->messageIndex).text;
    case RowKindRole:
        return int(row->kind);
    case IdentityRole:
        return resolvedRow(index.row()).identity;
    case MessageIdRole:
        return m_input.messages.at(row->messageIndex).id;
    case RevisionRole:
        return m_revisions.at(index.row());
    default:
        return {};
    }
}

QHash<int, QByteArray> MessageTimelineModel::roleNames() const
{
    return {
        { Qt::DisplayRole, "display" },
        { RowKindRole, "rowKind" },
        { IdentityRole, "identity" },
        { MessageIdRole, "messageId" },
        { RevisionRole, "revision" },
    };
}

void MessageTimelineModel::setWebPreview(
    const QString &urlText, const std::optional<WebPagePreview> &preview, const QSet<QString> &identities)
{
    const auto known = m_webPreviews.constFind(urlText);
    if (known == m_webPreviews.cend() ? !preview : (preview && *known == *preview))
        return;
    if (preview)
        m_webPreviews.insert(urlText, *preview);
    else
        m_webPreviews.remove(urlText);
    remeasure(identities);
}

void MessageTimelineModel::setShareFetch(
    const QString &token, const ChatSharePreviewFetch &fetched, const QSet<QString> &identities)
{
    if (shareFetch(token) == fetched)
        return;
    if (fetched == ChatSharePreviewFetch {})
        m_shareFetches.remove(token);
    else
        m_shareFetches.insert(token, fetched);
    remeasure(identities);
}

ChatSharePreviewFetch MessageTimelineModel::shareFetch(const QString &token) const
{
    return m_shareFetches.value(token);
}

void MessageTimelineModel::remeasure(const QSet<QString> &identities)
{
    for (const QString &identity : identities) {
        const int row = rowOfIdentity(identity);
        if (row < 0)
            continue;
        m_revisions[row] = m_nextRevision++;
        Q_EMIT dataChanged(index(row), index(row));
    }
}

std::optional<WebPagePreview> MessageTimelineModel::webPreview(const QString &urlText) const
{
    const auto found = m_webPreviews.constFind(urlText);
    return found == m_webPreviews.cend() ? std::nullopt : std::optional<WebPagePreview>(*found);
}
