#pragma once

#include "models/im/im_message.h"

#include <QWidget>

#include <functional>
#include <optional>

class NuvoElidedLabel;

// The bar above the composer's field while the user replies to a message: "回复" and the sender's name, the
// message's text, and a button that cancels the reply. Hidden while there is no reply target.
class ConversationComposerReplyBar final : public QWidget {
    Q_OBJECT

public:
    // The name shown for a person: the chat user id and the name to fall back on.
    using NameResolver = std::function<QString(const QString &imUserId, const QString &fallback)>;

    explicit ConversationComposerReplyBar(QWidget *parent = nullptr);

    void setNameResolver(NameResolver resolver);
    void setReplyTo(const std::optional<ImMessage> &message);

Q_SIGNALS:
    void cancelRequested();

private:
    void refresh();

    NameResolver m_nameResolver;
    std::optional<ImMessage> m_replyTo;
    NuvoElidedLabel *m_title = nullptr;
    NuvoElidedLabel *m_text = nullptr;
};
