#include "components/messages/message_timeline_model.h"

#include "components/messages/c2c_read_receipt_label.h"
#include "components/messages/message_timeline_rules.h"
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
    const QList<ImMessage> oldMessages = std::exchange(m_input.messages, {});
    m_input = std::move(input);
    m_derived = MessageTimelineRowBuilder::derive(m_input);
    applyRows(MessageTimelineRowBuilder::build(m_input, m_derived, m_zone), oldMessages);
    m_rowOfIdentity.clear();
    m_rowOfIdentity.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).kind == MessageTimelineRowKind::Message)
            m_rowOfIdentity.insert(m_rows.at(i).identity, i);
    }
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

MessageTimelineModel::Extras MessageTimelineModel::extrasOf(const MessageTimelineRow &row) const
{
    Extras extras;
    if (row.kind != MessageTimelineRowKind::Message)
        return extras;
    const ImMessage &message = m_input.messages.at(row.messageIndex);
    extras.showNames = m_input.showMemberNicknames;
    extras.namesRevision = m_input.namesRevision;
    if (const auto draft = m_input.mediaDrafts.find(message.id); draft != m_input.mediaDrafts.end()) {
        extras.draftLabel = draft->second.label();
        extras.draftProgress = draft->second.progress().value_or(-1);
        extras.draftUploading = draft->second.phase() == ImMediaPhase::uploading;
        extras.draftPath = draft->second.source().path;
    }
    if (message.isMine) {
        extras.groupReadCount = m_input.groupReadCounts.value(message.id, -1);
        extras.c2cRead = int(C2cReadReceiptLabel::status(message, m_input.peerReadTime));
    }
    if (message.kind == ImMessageKind::Voice && m_input.voicePlayback.belongsTo(message.id)) {
        extras.voiceStatus = int(m_input.voicePlayback.status);
        extras.voicePositionMs = m_input.voicePlayback.position.count();
    }
    if (message.replyTo) {
        const QString quoted = message.replyTo->providerMessageId.trimmed();
        extras.replyRecalled = m_derived.knownRecalledIds.contains(quoted);
        extras.replyLoaded = m_derived.loadedIds.contains(quoted);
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

void MessageTimelineModel::applyRows(QList<MessageTimelineRow> rows, const QList<ImMessage> &oldMessages)
{
    const QList<MessageTimelineRow> oldRows = std::exchange(m_rows, {});
    QList<Extras> oldExtras = std::exchange(m_extras, {});
    m_extras.reserve(rows.size());
    for (const MessageTimelineRow &row : rows)
        m_extras.append(extrasOf(row));
    const qsizetype oldCount = oldRows.size();
    const qsizetype newCount = rows.size();
    const auto fresh = [this](qsizetype count) {
        QList<quint64> revisions;
        revisions.reserve(count);
        for (qsizetype i = 0; i < count; ++i)
            revisions.append(m_nextRevision++);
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
    return row >= 0 && row < m_rows.size() ? &m_rows.at(row) : nullptr;
}

const ImMessage *MessageTimelineModel::messageAt(int row) const
{
    const MessageTimelineRow *at = rowAt(row);
    return at ? &m_input.messages.at(at->messageIndex) : nullptr;
}

int MessageTimelineModel::rowOfIdentity(const QString &identity) const
{
    return m_rowOfIdentity.value(identity, -1);
}

QString MessageTimelineModel::dividerText(int row) const
{
    const ImMessage *message = messageAt(row);
    return message ? MessageTimelineRules::formatMessageTime(message->sentAt, m_clock->now(), m_zone) : QString();
}

int MessageTimelineModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MessageTimelineModel::data(const QModelIndex &index, int role) const
{
    const MessageTimelineRow *row = rowAt(index.row());
    if (!row || index.parent().isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return row->kind == MessageTimelineRowKind::TimeDivider ? dividerText(index.row())
                                                                : m_input.messages.at(row->messageIndex).text;
    case RowKindRole:
        return int(row->kind);
    case IdentityRole:
        return row->identity;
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
