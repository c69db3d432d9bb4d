#pragma once

#include "components/messages/message_timeline_input.h"
#include "components/messages/message_timeline_row.h"
#include "components/messages/message_timeline_row_builder.h"
#include "viewmodels/messages/chat_share_preview_view_model.h"
#include "viewmodels/messages/web_page_preview_view_model.h"

#include <QAbstractListModel>
#include <QTimeZone>

class Clock;

// The display rows of one conversation's timeline, oldest at the top. setInput() takes the page's whole input
// and tells the view what changed: messages put in front are inserted at the top (the view keeps its place, and
// only their rows are built), new messages are appended, rows whose content changed are reported changed, and
// anything else resets. A row is resolved (identity, avatar, name, roles, extras) when it is first asked for, so
// a history of 10,000 messages costs what the rows on screen cost, beyond placing the dividers and runs.
class MessageTimelineModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        RowKindRole = Qt::UserRole + 1, // MessageTimelineRowKind as int
        IdentityRole,
        MessageIdRole,
        // Bumped whenever what the row draws changes; measurements are cached under it.
        RevisionRole,
    };

    // The zone the dividers and runs are worked out in; the clock gives "today" for the divider texts.
    explicit MessageTimelineModel(QObject *parent = nullptr);
    MessageTimelineModel(const QTimeZone &zone, Clock &clock, QObject *parent = nullptr);

    void setInput(MessageTimelineInput input);
    [[nodiscard]] const MessageTimelineInput &input() const { return m_input; }
    [[nodiscard]] const MessageTimelineDerived &derived() const { return m_derived; }
    // Every row from the top (a copy).
    [[nodiscard]] QList<MessageTimelineRow> rows() const;
    // Null past the end.
    [[nodiscard]] const MessageTimelineRow *rowAt(int row) const;
    [[nodiscard]] const ImMessage *messageAt(int row) const;
    // The row of the message with this identity (not its divider), or -1.
    [[nodiscard]] int rowOfIdentity(const QString &identity) const;
    // The divider's text for its message's time.
    [[nodiscard]] QString dividerText(int row) const;
    [[nodiscard]] const QTimeZone &zone() const { return m_zone; }

    // Web page previews that have arrived, by the link's address (fully encoded). Setting one re-measures the
    // rows with these identities (the ones that showed the link); none forgets it.
    void setWebPreview(const QString &urlText, const std::optional<WebPagePreview> &preview, const QSet<QString> &identities);
    [[nodiscard]] std::optional<WebPagePreview> webPreview(const QString &urlText) const;
    // The share cards' fetched previews by share token, as their holders see them (loading, or settled with a
    // preview or none); setting one re-measures the rows with these identities. Unknown: not asked for.
    void setShareFetch(const QString &token, const ChatSharePreviewFetch &fetched, const QSet<QString> &identities);
    [[nodiscard]] ChatSharePreviewFetch shareFetch(const QString &token) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    using Extras = MessageTimelineRowExtras;

    [[nodiscard]] static Extras extrasOf(
        const MessageTimelineInput &input, const MessageTimelineDerived &derived, const MessageTimelineRow &row);
    [[nodiscard]] Extras extrasOf(const MessageTimelineRow &row) const { return extrasOf(m_input, m_derived, row); }
    // Row i resolved under the current input (kept, so it is resolved once).
    [[nodiscard]] const MessageTimelineRow &resolvedRow(int row) const;
    // Resolves every row of a list with its extras under an input (before it is compared).
    static void resolveAll(const MessageTimelineInput &input, const MessageTimelineDerived &derived,
        QList<MessageTimelineRow> &rows, QList<Extras> &extras);
    [[nodiscard]] static bool sameSurroundings(const MessageTimelineInput &a, const MessageTimelineInput &b);
    // Applies older messages put in front of the unchanged ones without building the old rows again; false
    // (and nothing reported) when the input changed otherwise.
    bool prependInPlace(const MessageTimelineInput &old);
    void remeasure(const QSet<QString> &identities);
    void applyRows(QList<MessageTimelineRow> rows, const MessageTimelineInput &old, const MessageTimelineDerived &oldDerived);
    void indexRows();
    // Row i from the top, wherever it is kept.
    [[nodiscard]] int rowTotal() const { return int(m_frontRows.size() + m_rows.size()); }
    [[nodiscard]] MessageTimelineRow &rowRef(int row);
    [[nodiscard]] const MessageTimelineRow &rowRef(int row) const;
    [[nodiscard]] Extras &extrasRef(int row);
    // Makes the rows one list again (m_rows and m_extras from the top).
    void joinFrontRows();
    [[nodiscard]] bool sameContent(const MessageTimelineRow &a, const ImMessage &oldMessage,
        const MessageTimelineRow &b) const;
    void reportChanged(const QList<MessageTimelineRow> &oldRows, const QList<ImMessage> &oldMessages,
        const QList<Extras> &oldExtras, int oldFrom, int newFrom, int count);

    QTimeZone m_zone;
    Clock *m_clock;
    MessageTimelineInput m_input;
    MessageTimelineDerived m_derived;
    // Rows put in front of the ones first built are kept apart, the top row last, so putting older history in
    // front appends instead of moving every row; m_rows follows them. Rows and extras are filled in when first
    // read (mutable); a bare row has an empty identity and default extras.
    mutable QList<MessageTimelineRow> m_frontRows;
    mutable QList<Extras> m_frontExtras;
    mutable QList<MessageTimelineRow> m_rows;
    QList<quint64> m_revisions;
    mutable QList<Extras> m_extras;
    quint64 m_nextRevision = 1;
    // By message index: the row of the message less m_rowShift (rows put in front move every row without
    // touching the entries). Identities are found through the derived ids.
    QList<int> m_rowOfMessage;
    int m_rowShift = 0;
    QHash<QString, WebPagePreview> m_webPreviews;
    QHash<QString, ChatSharePreviewFetch> m_shareFetches;
};
