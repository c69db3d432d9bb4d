#pragma once

#include "models/im/im_event.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

struct ImMessage;

// The read receipts of one open group conversation: reports which of the other members' messages the user has
// read, and holds the read and unread counts of the user's own messages by message id. Made by the conversation
// screen for the group's chat id and disposed with it; the receipt label and the read-members dialog listen to it.
// A message is reported at most once per state; the receipts of the own messages are loaded again only after
// invalidateQueries().
class GroupReadState final : public ScreenStateHolder<QHash<QString, ImGroupReadReceipt>> {
    Q_OBJECT

public:
    static constexpr int kBatchSize = 20;

    using ReceiptLoader = std::function<QCoro::Task<QList<ImGroupReadReceipt>>(QStringList messageIds)>;
    using ReadReporter = std::function<QCoro::Task<void>(QStringList messageIds)>;

    explicit GroupReadState(QString imGroupId, QObject *parent = nullptr);

    [[nodiscard]] const QString &imGroupId() const { return m_imGroupId; }
    [[nodiscard]] bool isDisposed() const { return m_disposed; }

    // Stores a receipt of this group unless it is blank, negative or not newer: the read count never goes down, and
    // with an equal read count only a changed unread count replaces the stored one.
    void apply(const ImGroupReadReceipt &receipt);
    // Reports the others' unreported messages, then loads the receipts of the own unqueried ones, 20 ids a call,
    // testing isActive and disposal around every call. True when every due call went through. A failed report stops
    // reporting but not loading; a failed load stops loading; the ids of a failed call are tried again next time.
    [[nodiscard]] QCoro::Task<bool> sync(
        std::function<bool()> isActive, QList<ImMessage> messages, ReceiptLoader load, ReadReporter report);
    void invalidateQueries();
    void dispose();

    // Whether a message counts in read receipts: a sent, visible message of an ordinary kind with an id, in the
    // given group, that asks for receipts.
    [[nodiscard]] static bool isReceiptCandidate(const ImMessage &message, const QString &imGroupId);

protected:
    // A failed call is tried again on the next sync: nothing shows.
    void showActionError(const QString &) override {}

private:
    [[nodiscard]] QCoro::Task<void> syncBatches(ScreenAction &action, QStringList toReport, QStringList toQuery,
        ReceiptLoader load, ReadReporter report, bool &allDone);

    QString m_imGroupId;
    QSet<QString> m_reported;
    QSet<QString> m_queried;
    bool m_disposed = false;
};
