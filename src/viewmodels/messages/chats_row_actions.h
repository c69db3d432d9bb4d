#pragma once

#include "viewmodels/messages/conversation_row_rules.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class ProviderContainer;
class RouteNavigator;

// The row and notice actions of the chats list: opening a conversation or a peer's profile, deleting a
// conversation, and the two notice rows. It works on a copy of the row it was given and asks its owner afterwards
// whether that row is still shown before it navigates or toasts.
class ChatsRowActions final : public QObject {
    Q_OBJECT

public:
    using NavigatorLookup = std::function<RouteNavigator *()>;
    // How a toast shows; `loading` marks the one shown while a peer's friend record is brought up to date.
    using Toast = std::function<void(const QString &message, bool loading)>;
    using RowShown = std::function<bool(const QString &keyValue)>;

    ChatsRowActions(ProviderContainer &container, RowShown rowShown, QObject *parent = nullptr);

    void setToast(Toast toast) { m_toast = std::move(toast); }
    void setNavigatorLookup(NavigatorLookup lookup) { m_navigator = std::move(lookup); }

    QCoro::Task<void> openConversation(ConversationRowContent row);
    QCoro::Task<void> openUserProfile(ConversationRowContent row);
    // True when the conversation left the list; a failure is toasted while the row is shown.
    QCoro::Task<bool> removeConversation(ConversationRowContent row);
    QCoro::Task<void> openAnnouncements();
    QCoro::Task<void> openSystemMessages();

    void toast(const QString &message) const;

private:
    [[nodiscard]] RouteNavigator *navigator() const;
    QCoro::Task<void> performOpenConversation(ConversationRowContent row);
    QCoro::Task<void> performOpenUserProfile(ConversationRowContent row);

    ProviderContainer &m_container;
    RowShown m_rowShown;
    NavigatorLookup m_navigator;
    Toast m_toast;
};
