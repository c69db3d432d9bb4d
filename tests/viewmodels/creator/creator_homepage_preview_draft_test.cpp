/*
 * Checks how unsaved homepage settings are laid over the state of a shown creator to make a
 * preview. The draft supplies the cover address, the contacts, the entry community and the pinned
 * works, while the name and the page's flags come through from the given state. The two sides hold
 * different values, so each check shows which one a field was taken from.
 */
#include "viewmodels/creator/creator_homepage_preview_draft.h"

#include "viewmodels/creator/creator_detail_view_state.h"

#include <gtest/gtest.h>

namespace {

TEST(CreatorHomepagePreviewDraftTest, LaysTheUnsavedSettingsOverTheShownCreator)
{
    CreatorDetailViewState state;
    state.detail.summary.id = 9;
    state.detail.summary.displayName = QStringLiteral("阿岚");
    state.detail.summary.coverUrl = QStringLiteral("https://cdn.example/old.webp");
    state.detail.summary.contacts = CreatorContacts { QStringLiteral("wb"), QStringLiteral("xhs"), QStringLiteral("bili") };
    state.detail.entryCommunity = EntryCommunity { 3, QStringLiteral("山城"), true };
    state.detail.pinnedWorks = { CreatorPinnedWork { 1, QStringLiteral("旧"), {}, 0, 0 } };
    // The draft sets neither of these flags, so they have to arrive in the result as they are
    // here.
    state.followSubmitting = true;
    state.hasMorePosts = true;

    CreatorHomepagePreviewDraft draft;
    draft.coverBytes = QByteArray("png");
    draft.coverUrl = QStringLiteral("https://cdn.example/new.webp");
    // Contacts are replaced as a whole, not merged: the empty first and last entries blank out wb
    // and bili instead of letting them show through.
    draft.contacts = CreatorContacts { {}, QStringLiteral("xhs2"), {} };
    draft.pinnedWorks = { CreatorPinnedWork { 5, QStringLiteral("新"), {}, 2, 1 }, CreatorPinnedWork { 6, QStringLiteral("又"), {}, 0, 0 } };

    const CreatorDetailViewState shown = draft.applyTo(state);
    EXPECT_EQ(shown.detail.summary.coverUrl, QStringLiteral("https://cdn.example/new.webp"));
    EXPECT_EQ(shown.detail.summary.contacts.weibo, QString());
    EXPECT_EQ(shown.detail.summary.contacts.xiaohongshu, QStringLiteral("xhs2"));
    EXPECT_EQ(shown.detail.summary.contacts.bilibili, QString());
    EXPECT_FALSE(shown.detail.entryCommunity) << "a draft without entry community removes it";
    ASSERT_EQ(shown.detail.pinnedWorks.size(), 2);
    EXPECT_EQ(shown.detail.pinnedWorks[0].postId, 5);
    EXPECT_EQ(shown.detail.summary.displayName, QStringLiteral("阿岚"));
    EXPECT_TRUE(shown.followSubmitting);
    EXPECT_TRUE(shown.hasMorePosts);

    // The state was given community 3, so an id of 4 can only come from the draft.
    draft.entryCommunity = EntryCommunity { 4, QStringLiteral("新社区"), true };
    EXPECT_EQ(draft.applyTo(state).detail.entryCommunity->id, 4);
}

} // namespace
