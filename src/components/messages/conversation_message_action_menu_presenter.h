#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <optional>

class ConversationMessageActionMenu;
class ConversationMessageActionOverlayController;
class QWidget;
struct ConversationMessageAction;

// Draws a conversation's message menu over the host's window: a ConversationMessageActionMenu whenever the
// controller shows entries, gone as soon as the controller's menu closes. A click on a cell chooses that entry
// through the controller; the barrier or Escape dismisses it.
class ConversationMessageActionMenuPresenter final : public QObject {
    Q_OBJECT

public:
    // A child of the host, the widget whose window hosts the menu; the controller is not owned.
    ConversationMessageActionMenuPresenter(ConversationMessageActionOverlayController &controller, QWidget *host);
    ~ConversationMessageActionMenuPresenter() override;

    // The menu on screen, or null.
    [[nodiscard]] ConversationMessageActionMenu *menu() const;

private:
    void open(const QList<ConversationMessageAction> &actions, QPoint globalPosition);
    void close();
    void chosen(int generation, std::optional<int> index);

    QPointer<ConversationMessageActionOverlayController> m_controller;
    QPointer<QWidget> m_host;
    QPointer<ConversationMessageActionMenu> m_menu;
    int m_generation = 0;
};
