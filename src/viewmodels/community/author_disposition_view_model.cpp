/*
 * Mirrors the value of one provider, keyed by the case id, into the screen's state. A refresh
 * reads nothing itself but announces the case as stale on the change bus.
 */
#include "viewmodels/community/author_disposition_view_model.h"

#include "api/community/community_moderation_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/changes/entity_change_bus.h"
#include "stores/changes/entity_change_providers.h"
#include "stores/changes/stale_change.h"
#include "stores/community/community_content_change.h"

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
    // The change names the case by its id as decimal text: case 42 goes out as "42".
    StaleChange::publish(*m_container.read(entityChangeBusProvider), kModerationCaseKind, QString::number(m_caseId));
}
