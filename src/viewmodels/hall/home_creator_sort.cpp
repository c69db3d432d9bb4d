/*
 * Maps each sort order to two fixed strings, which differ only for recentActivity and newCreator:
 * one form uses underscores, the other camel case.
 */
#include "viewmodels/hall/home_creator_sort.h"

QString homeCreatorSortText(HomeCreatorSort sort)
{
    // With no default branch, a compiler that checks enum switches can point out an enumerator
    // added without a text.
    switch (sort) {
    case HomeCreatorSort::comprehensive:
        return QStringLiteral("comprehensive");
    case HomeCreatorSort::followers:
        return QStringLiteral("followers");
    case HomeCreatorSort::posts:
        return QStringLiteral("posts");
    case HomeCreatorSort::recentActivity:
        return QStringLiteral("recent_activity");
    case HomeCreatorSort::newCreator:
        return QStringLiteral("new_creator");
    }
    // Reached only by a value outside the enumerators, which is treated as the comprehensive
    // order.
    return QStringLiteral("comprehensive");
}

QString homeCreatorSortName(HomeCreatorSort sort)
{
    switch (sort) {
    case HomeCreatorSort::comprehensive:
        return QStringLiteral("comprehensive");
    case HomeCreatorSort::followers:
        return QStringLiteral("followers");
    case HomeCreatorSort::posts:
        return QStringLiteral("posts");
    case HomeCreatorSort::recentActivity:
        return QStringLiteral("recentActivity");
    case HomeCreatorSort::newCreator:
        return QStringLiteral("newCreator");
    }
    // The same fallback as in homeCreatorSortText(), so both functions agree on an out-of-range
    // value.
    return QStringLiteral("comprehensive");
}
