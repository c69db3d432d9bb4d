#pragma once

#include "components/messages/conversation_message_action.h"
#include "components/messages/conversation_message_action_menu.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;

// The conversation page's one message menu: at most one shown at a time, a second show() replaces the first.
// An entry runs only after its menu has closed, so an action that opens a dialog or a page never stacks on
// the menu. Without a host window nothing is drawn, but the shown entries can still be chosen (select()).
class ConversationMessageActionOverlayController final : public QObject {
    Q_OBJECT

public:
    explicit ConversationMessageActionOverlayController(QObject *parent = nullptr);
    ~ConversationMessageActionOverlayController() override;

    // The widget whose window hosts the menu; not owned.
    void setHost(QWidget *host);

    // Closes any shown menu, then shows these entries next to the global position; an empty list shows nothing.
    void show(const QList<ConversationMessageAction> &actions, QPoint globalPosition);
    // Closes the shown menu, if any, running nothing.
    void dismiss();
    // Chooses an entry of the shown menu as a click on its cell does: the menu closes, then the entry runs.
    void select(int index);

    [[nodiscard]] bool isShowing() const { return !m_actions.isEmpty(); }
    [[nodiscard]] const QList<ConversationMessageAction> &shownActions() const { return m_actions; }
    [[nodiscard]] QStringList shownLabels() const;
    [[nodiscard]] ConversationMessageActionMenu *menu() const { return m_menu; }

private:
    void runChosen(int generation, int index);

    QPointer<QWidget> m_host;
    QPointer<ConversationMessageActionMenu> m_menu;
    QList<ConversationMessageAction> m_actions;
    int m_generation = 0;
};
