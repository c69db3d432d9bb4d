#pragma once

#include "platform/session/session_identity.h"

#include <QObject>

#include <memory>

class BookmarkGroupController;
class ProviderContainer;

// What every bookmark screen holder shares: the session's one BookmarkGroupController and the session identity
// the screen works for. A new identity brings a new controller (the old one is disposed), so the link follows
// it, reconnects and tells the screen, which drops what belonged to the old account.
class BookmarkScreenLink final : public QObject {
    Q_OBJECT

public:
    // The container must outlive the link.
    explicit BookmarkScreenLink(ProviderContainer &container, QObject *parent = nullptr);

    [[nodiscard]] ProviderContainer &container() const { return m_container; }
    [[nodiscard]] const std::shared_ptr<BookmarkGroupController> &controller() const { return m_controller; }
    [[nodiscard]] const SessionIdentity &identity() const { return m_identity; }
    // The identity now, as the container says.
    [[nodiscard]] SessionIdentity currentIdentity() const;
    [[nodiscard]] bool isCurrent(const SessionIdentity &taken) const { return currentIdentity() == taken; }

Q_SIGNALS:
    // The controller's state changed.
    void controllerChanged();
    // The account changed; controller() is already the new account's.
    void identityChanged();

private:
    void follow();

    ProviderContainer &m_container;
    SessionIdentity m_identity;
    std::shared_ptr<BookmarkGroupController> m_controller;
    QMetaObject::Connection m_connection;
};
