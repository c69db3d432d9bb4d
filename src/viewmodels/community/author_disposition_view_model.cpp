#include "viewmodels/community/author_disposition_view_model.h"

#include "api/community/community_moderation_providers.h"

AuthorDispositionViewModel::AuthorDispositionViewModel(ProviderContainer &container, qint64 caseId)
    : ProviderRecordHolder(container, authorDispositionProvider, caseId)
{
}

AuthorDispositionViewModel::~AuthorDispositionViewModel() = default;
