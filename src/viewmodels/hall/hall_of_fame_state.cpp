/*
 * Turns a filter selection into a ranking's identity and derives new states from old ones by
 * copying. The query key leaves out what does not alter the ranking, and its hash covers the same
 * four fields as its equality.
 */
#include "viewmodels/hall/hall_of_fame_state.h"

HallOfFameQueryKey HallOfFameQueryKey::of(const HomeCreatorFilterSelection &selection)
{
    return HallOfFameQueryKey { selection.category, selection.maximumFollowers, selection.minimumFollowers,
        selection.sort };
}

size_t qHash(const HallOfFameQueryKey &key, size_t seed) noexcept
{
    // A maximum of 0 enters as true and 0, a missing one as false and 0, so the two differ.
    return qHashMulti(seed, key.category.has_value(), key.category.value_or(QString()), key.maximum.has_value(),
        key.maximum.value_or(0), key.minimum.has_value(), key.minimum.value_or(0), static_cast<int>(key.sort));
}

HallOfFameState HallOfFameState::emptyFor(const HomeCreatorFilterSelection &selection)
{
    HallOfFameState state;
    state.selection = selection;
    return state;
}

// Fields not given keep their value. For the cursor and the message, a given but empty inner value
// clears the field, while leaving it out keeps it.
HallOfFameState HallOfFameState::copyWith(const Changes &changes) const
{
    HallOfFameState next = *this;
    if (changes.items)
        next.items = *changes.items;
    if (changes.nextCursor)
        next.nextCursor = *changes.nextCursor;
    if (changes.hasMore)
        next.hasMore = *changes.hasMore;
    if (changes.isRefreshing)
        next.isRefreshing = *changes.isRefreshing;
    if (changes.isLoadingMore)
        next.isLoadingMore = *changes.isLoadingMore;
    if (changes.message)
        next.message = *changes.message;
    if (changes.queryRevision)
        next.queryRevision = *changes.queryRevision;
    return next;
}
