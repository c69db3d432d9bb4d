/*
 * Edits a private copy of the pinned works, seeded from the constructor's list, while a paged
 * store supplies the posts to pick from. Each edit copies the state, changes the copy and sets it
 * as a whole. Refusals go out as a message with a rising serial, and finish copies the selection
 * into the result that ends the sheet.
 */
#include "viewmodels/creator/pinned_works_sheet_view_model.h"

#include "api/feed/feed_post.h"
#include "api/feed/feed_repository_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/paging/paged_store.h"
#include "utils/text.h"
#include "viewmodels/creator/creator_homepage_editor_view_model.h"
#include "viewmodels/creator/creator_homepage_works.h"

#include <algorithm>

bool PinnedWorksSheetState::isSelected(qint64 postId) const
{
    return std::any_of(selected.cbegin(), selected.cend(), [postId](const CreatorFeaturedWork &work) {
        return work.postId == postId;
    });
}

PinnedWorksSheetViewModel::PinnedWorksSheetViewModel(ProviderContainer &container, QList<CreatorFeaturedWork> pinned)
    : ScreenStateHolder(PinnedWorksSheetState { std::move(pinned), std::nullopt, 0, {} },
        [providers = &container] { return providers->read(sessionIdentityProvider); })
    , m_candidates(CreatorHomepageWorks::makeStore(
          container.read(feedRepositoryProvider), container.read(sessionIdentityProvider)))
{
    m_candidates->start();
}

PinnedWorksSheetViewModel::~PinnedWorksSheetViewModel() = default;

void PinnedWorksSheetViewModel::toggle(const FeedPost &post)
{
    PinnedWorksSheetState next = state();
    // Unticking is tried before the limit is checked, so a full selection can still be reduced.
    // With three works chosen, a fourth leaves the selection as it is and shows the message.
    if (next.isSelected(post.id)) {
        next.selected.removeIf([&post](const CreatorFeaturedWork &work) { return work.postId == post.id; });
    } else if (next.selected.size() >= PinnedWorksSheetState::kMaxPinned) {
        showActionError(QStringLiteral("最多置顶3篇作品"));
        return;
    } else {
        // A title made only of spaces counts as missing and gives way to the preview; any other
        // title is passed on untrimmed.
        const QString title = Text::trim(post.title).isEmpty() ? post.contentPreview : post.title;
        next.selected << CreatorHomepageEditorViewModel::workOf(post, title);
    }
    setState(std::move(next));
}

void PinnedWorksSheetViewModel::remove(qint64 postId)
{
    PinnedWorksSheetState next = state();
    next.selected.removeIf([postId](const CreatorFeaturedWork &work) { return work.postId == postId; });
    setState(std::move(next));
}

void PinnedWorksSheetViewModel::move(int from, int to)
{
    const PinnedWorksSheetState &current = state();
    if (from < 0 || from >= current.selected.size() || to < 0 || to >= current.selected.size() || from == to)
        return;
    PinnedWorksSheetState next = current;
    // The target is the position in the finished list: moving 0 to 2 in A, B, C first leaves B, C,
    // then gives B, C, A.
    const CreatorFeaturedWork moved = next.selected.takeAt(from);
    next.selected.insert(to, moved);
    setState(std::move(next));
}

void PinnedWorksSheetViewModel::finish()
{
    // Tests whether a result is set, not whether it holds works, so finishing with an empty
    // selection also counts.
    if (state().result)
        return;
    PinnedWorksSheetState next = state();
    next.result = next.selected;
    setState(std::move(next));
}

void PinnedWorksSheetViewModel::showActionError(const QString &message)
{
    PinnedWorksSheetState next = state();
    next.message = message;
    // Makes a repeated message differ from the one before.
    ++next.messageSerial;
    setState(std::move(next));
}
