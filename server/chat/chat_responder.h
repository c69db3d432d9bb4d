#pragma once

#include "chat/chat_records.h"

#include <QObject>
#include <QString>

class ChatService;

// The answering account: user 10003 漫漫 reads every C2C text sent to it and answers it about a second later
// with a friendly reply chosen by keywords, so a single user sees a conversation come alive; in group 302 周末约饭
// it answers the texts that mention it. Replies are plain messages of the account, stored and delivered as any.
class ChatResponder final : public QObject {
    Q_OBJECT

public:
    ChatResponder(ChatService &service, QString accountId, QString groupId, QObject *parent = nullptr);

    void setDelayMs(int ms) { m_delayMs = qMax(0, ms); }
    // Hears every stored message; schedules a reply to the ones meant for the account.
    void onDelivered(const ChatMessage &message);
    // The reply to a text.
    [[nodiscard]] static QString replyTo(const QString &text);

private:
    void reply(const QString &sender, const QString &groupId, const QString &text);

    ChatService &m_service;
    QString m_accountId;
    QString m_groupId;
    int m_delayMs = 1000;
};
