#pragma once

#include <QObject>
#include <QPointer>

class ConversationPageState;
class QWidget;
struct ImMessage;

// The dialogs a group conversation's state asks for: the notice that the group can no longer be opened, and the
// read members of one of the user's messages. Each is shown over the anchor and reported back to the state once it
// has closed, so the state lets the next one open.
class ConversationGroupDialogs final : public QObject {
    Q_OBJECT

public:
    ConversationGroupDialogs(ConversationPageState *state, QWidget *anchor);

private:
    void showAccessEnded(const QString &text);
    void showReadMembers(const ImMessage &message);

    QPointer<ConversationPageState> m_state;
    QPointer<QWidget> m_anchor;
};
