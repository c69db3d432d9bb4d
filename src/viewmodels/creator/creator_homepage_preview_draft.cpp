/*
 * Lays the unsaved homepage settings over a creator page's state and returns the result, leaving
 * the given state unchanged.
 */
#include "viewmodels/creator/creator_homepage_preview_draft.h"

#include "viewmodels/creator/creator_detail_view_state.h"

CreatorDetailViewState CreatorHomepagePreviewDraft::applyTo(const CreatorDetailViewState &state) const
{
    CreatorSummary::Changes summary;
    summary.coverUrl = coverUrl;
    summary.contacts = contacts;
    CreatorDetail::Changes detail;
    detail.summary = state.detail.summary.copyWith(summary);
    detail.pinnedWorks = pinnedWorks;
    detail.entryCommunity = entryCommunity;
    // None means removal here, so the flag has to say that the entry community is being replaced.
    detail.replaceEntryCommunity = true;
    CreatorDetailViewState::Changes changes;
    changes.detail = state.detail.copyWith(detail);
    return state.copyWith(changes);
}
