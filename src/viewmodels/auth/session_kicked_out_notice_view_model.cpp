/*
 * Combines the reported kicked-out generation with the current session into the one value a page
 * shows. A change in either source works it out again through shown(), while a dismissal goes to
 * the notice provider and not to local state.
 */
#include "viewmodels/auth/session_kicked_out_notice_view_model.h"

#include "providers/provider_container.h"
#include "platform/session/session_providers.h"

SessionKickedOutNoticeViewModel::SessionKickedOutNoticeViewModel(ProviderContainer &container)
        // Belongs to no one account: the notice outlives the session it reports.
    : ScreenStateHolder(std::optional<qint64> {}, {}, std::chrono::milliseconds(0))
    , m_container(container)
{
    m_container.listen(this, sessionKickedOutNoticeProvider, [this](const auto &...) { setState(shown()); });
    m_container.listen(this, sessionStoreProvider, [this](const auto &...) { setState(shown()); });
    setState(shown());
}

SessionKickedOutNoticeViewModel::~SessionKickedOutNoticeViewModel() = default;

void SessionKickedOutNoticeViewModel::showActionError(const QString &)
{
}

std::optional<qint64> SessionKickedOutNoticeViewModel::shown() const
{
    const std::optional<qint64> generation = m_container.read(sessionKickedOutNoticeProvider);
    const SessionState session = m_container.read(sessionStoreProvider);
    // With a notice for generation 5, a session signed in at generation 6 gives none, while one at
    // 5, or a signed-out session, gives 5.
    if (!generation || (session.isAuthenticated() && session.generation != *generation))
        return std::nullopt;
    return generation;
}

void SessionKickedOutNoticeViewModel::dismiss(qint64 generation)
{
    m_container.read(sessionKickedOutNoticeProvider.notifier())->dismiss(generation);
}
