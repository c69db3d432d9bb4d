#include "viewmodels/community/author_disposition_view_model.h"

#include "api/community/community_moderation_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"

AuthorDispositionViewModel::AuthorDispositionViewModel(ProviderContainer &container, qint64 caseId)
    : ScreenStateHolder(AsyncValue<ModerationCase>::loading(),
          [providers = &container] { return providers->read(sessionIdentityProvider); })
    , m_container(container)
    , m_caseId(caseId)
{
    m_container.listen(
        this, authorDispositionProvider(caseId), [this](const AsyncValue<ModerationCase> &value) { setState(value); },
        true);
}

AuthorDispositionViewModel::~AuthorDispositionViewModel() = default;

void AuthorDispositionViewModel::refresh()
{
    m_container.invalidate(authorDispositionProvider(m_caseId));
}
