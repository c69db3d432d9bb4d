#include "viewmodels/messages/friend_picker_candidates.h"

#include "models/chat/chat_group_member.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "utils/text.h"

FriendPickerCandidates::FriendPickerCandidates(
    ProviderContainer &container, LetteredFriendsStore::LeftOut leftOut, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_identity(container.read(sessionIdentityProvider))
    , m_friends(container.read(letteredFriendsStoreProvider))
    , m_leftOut(std::move(leftOut))
{
}

FriendPickerCandidates::~FriendPickerCandidates() = default;

void FriendPickerCandidates::open()
{
    if (!m_store)
        load();
}

void FriendPickerCandidates::search(const QString &keyword)
{
    const QString trimmed = Text::trim(keyword);
    if (trimmed == m_keyword && (!m_store || !m_store->firstPageLoading()))
        return;
    m_keyword = trimmed;
    if (m_store)
        load();
}

void FriendPickerCandidates::load()
{
    m_store = m_friends->open(m_keyword, m_leftOut);
    Q_EMIT replaced();
}

bool FriendPickerCandidates::isCurrent() const
{
    return m_container.read(sessionIdentityProvider) == m_identity;
}

QList<ChatGroupMember> FriendPickerCandidates::loaded() const
{
    return m_store ? pagedItems<ChatGroupMember>(*m_store) : QList<ChatGroupMember> {};
}
