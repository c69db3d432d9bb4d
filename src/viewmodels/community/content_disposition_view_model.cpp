/*
 * Mirrors the moderation case of one post into screen state by listening to a provider for as long
 * as this object exists. A refresh does not touch the state itself: it publishes a stale change
 * for the post on the change bus, and the new value comes in through the same listener.
 */
#include "viewmodels/community/content_disposition_view_model.h"

#include "api/community/community_moderation_providers.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/provider_container.h"
#include "stores/community/community_content_change.h"

ContentDispositionViewModel::ContentDispositionViewModel(ProviderContainer &container, qint64 postId)
    : ScreenStateHolder(std::nullopt, [providers = &container] { return providers->read(sessionIdentityProvider); })
    , m_container(container)
    , m_postId(postId)
{
    m_container.listen(
        this, contentDispositionProvider(postId),
        [this](const AsyncValue<std::optional<ModerationCase>> &value) {
            // Loading and failures read as "no case": the screen's own view stays.
            const bool found = !value.isLoading() && !value.hasError() && value.hasValue() && value.value();
            // The value is itself an optional, so a finished read that found no case gives an
            // empty state too.
            setState(found ? value.value() : std::nullopt);
        },
        true);
}

ContentDispositionViewModel::~ContentDispositionViewModel() = default;

void ContentDispositionViewModel::refresh()
{
    StaleChange::publish(*m_container.read(entityChangeBusProvider), kPostDispositionKind, QString::number(m_postId));
}
