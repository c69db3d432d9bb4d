#pragma once

#include "platform/session/session_identity.h"
#include "stores/friends/lettered_friends_store.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class PagedStore;
class ProviderContainer;
struct ChatGroupMember;

// What the pickers over the user's friends share: the friends for the keyword in force, in letter order (a new
// list per keyword, replaced()), and the session the picker was opened in.
class FriendPickerCandidates final : public QObject {
    Q_OBJECT

public:
    // The container must outlive it; leftOut is asked of every page the friends load.
    FriendPickerCandidates(ProviderContainer &container, LetteredFriendsStore::LeftOut leftOut, QObject *parent = nullptr);
    ~FriendPickerCandidates() override;

    // None until open().
    [[nodiscard]] const std::shared_ptr<PagedStore> &store() const { return m_store; }
    [[nodiscard]] const QString &keyword() const { return m_keyword; }
    // Loads the friends for the keyword in force the first time; later calls do nothing.
    void open();
    // Takes the trimmed keyword and loads an open list again for it; nothing when it is the one in force and its
    // first page is not loading.
    void search(const QString &keyword);
    // The session is the one the picker was opened in.
    [[nodiscard]] bool isCurrent() const;
    // The friends loaded so far.
    [[nodiscard]] QList<ChatGroupMember> loaded() const;

Q_SIGNALS:
    void replaced();

private:
    void load();

    ProviderContainer &m_container;
    const SessionIdentity m_identity;
    std::shared_ptr<LetteredFriendsStore> m_friends;
    LetteredFriendsStore::LeftOut m_leftOut;
    std::shared_ptr<PagedStore> m_store;
    QString m_keyword;
};
