#pragma once

#include "models/im/im_message.h"
#include "viewmodels/messages/conversation_history_holder.h"
#include "viewmodels/messages/conversation_section_holder.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class ClockTimer;
class ConversationMentionController;
struct ConversationSendingHooks;

// What a conversation screen's composer and text sends show, and the bookkeeping of the sends.
struct ConversationSendingState final {
    bool sending = false; // a text or media send runs; a second send is refused
    std::optional<QString> pendingTextSendId; // local id ("local-text:" and a UUID) of the text being sent
    QHash<QString, QSet<QString>> textSendMessageIds; // local text id -> service ids reported for it
    bool slowSendNotice = false; // shows that the running send takes longer than 30 s
    QList<ImMessage> heldTextEchoes; // own text messages that arrived while a text send runs
    QHash<QString, std::optional<qint64>> failureCodes; // per local message id, the failure code of its send
    bool showingFailure = false;
    std::optional<ImMessage> replyTarget;
    bool hasInputText = false;
};

// Sending text from a conversation screen: the local copy shown at once and replaced by the service's echo, the
// C2C and group send permissions checked before anything goes out, the slow-send notice, failed and unknown
// outcomes (a connection failure before the client took the text gives the text back), the failure dialog, and
// the reply target.
class ConversationSendingHolder final : public ConversationSectionHolder<ConversationSendingState> {
    Q_OBJECT

public:
    // What a send asks of the screen, which passes it on to the loading.
    struct Links {
        std::function<void()> synchronizeC2cGuardInBackground = [] {};
        // After a failed send: why the conversation is closed, if it is.
        std::function<QCoro::Task<std::optional<QString>>(ConversationPageSessionScope scope)>
            recheckRelationshipAfterFailure
            = [](ConversationPageSessionScope) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    };

    ConversationSendingHolder(ConversationPageContext &context, ConversationHistoryHolder &timeline);
    ~ConversationSendingHolder() override;

    void setLinks(Links links) { m_links = std::move(links); }

    // The composer's text model, read and cleared by send(); not owned.
    void setInputController(ConversationMentionController *controller);
    // The dialogs and the save the screen shows for sending and received files.
    void setSendingHooks(std::shared_ptr<ConversationSendingHooks> hooks);
    [[nodiscard]] std::shared_ptr<ConversationSendingHooks> sendingHooks() const { return m_sendingHooks; }
    void handleInputChanged(const QString &text);
    void setReplyTarget(const ImMessage &message);
    void clearReplyTarget();
    // Clears the reply target when it matches.
    void clearReplyTargetIf(const std::function<bool(const ImMessage &)> &matches);

    // Sends the input, or sends the failed local copy `retry` again under its id. Never throws for a failed send:
    // the local copy and a toast report it.
    QCoro::Task<void> send(std::optional<ImMessage> retry = std::nullopt);
    QCoro::Task<bool> ensureC2cSendAuthorization();
    QCoro::Task<std::optional<QString>> refreshGroupSendAuthorization();
    QCoro::Task<void> showSendFailureAfterRecheck(ConversationPageSessionScope scope, std::exception_ptr error);
    // The failure dialog's body for a failed local copy.
    [[nodiscard]] QString messageFailureText(const QString &localId) const;
    QCoro::Task<void> showMessageFailure(ImMessage message);

    // Shared with media sends.
    void setSending(bool sending);
    void recordFailureCode(const QString &localId, std::optional<qint64> code);
    void forgetLocalCopy(const QString &localId);
    // The user removed the local copy of a text.
    void forgetTextCopy(const QString &localId);
    void startSendWait();
    void finishSendWait();

    // Merging: whether a local text copy still shown stands for this service id; drops the copies it answers.
    [[nodiscard]] bool representsLocally(const QString &serviceId, const QList<ImMessage> &messages) const;
    void dropAnsweredCopies(const QString &serviceId, QList<ImMessage> &messages);
    // Holds an own text echo while a text send runs; true when held.
    bool holdEcho(const ImMessage &message);
    // The local send history is discarded.
    void clearHistory();
    void teardown();

private:
    void updateLocalText(
        const ImMessage &localCopy, ImMessageDeliveryState outcome, const ConversationPageSessionScope &scope);
    void finishTextSend(const ConversationPageSessionScope &scope, qint64 epoch);
    void appendC2cSendDeniedNotice();
    [[nodiscard]] bool pageCacheInUse() const;
    [[nodiscard]] qint64 historyEpoch() const;

    ConversationHistoryHolder &m_timeline;
    Links m_links;
    QPointer<ConversationMentionController> m_inputController;
    std::shared_ptr<ConversationSendingHooks> m_sendingHooks;
    std::unique_ptr<ClockTimer> m_sendWaitTimer;
};
