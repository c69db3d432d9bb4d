#pragma once

#include "viewmodels/hall/home_creator_sort.h"

#include <QMetaType>
#include <QString>
#include <QtGlobal>

#include <optional>

// The hall of fame's query as it travels between the hall and the filter page (as the route's extra and as
// the page's result). A plain record without value equality: the hall compares its query key instead.
struct HomeCreatorFilterSelection final {
    HomeCreatorSort sort = HomeCreatorSort::comprehensive;
    // An interest category code; none means every category.
    std::optional<QString> category;
    std::optional<qint64> minimumFollowers;
    std::optional<qint64> maximumFollowers;
    // True only on the selection the hall hands to the filter page when it opens it; switches two sort labels
    // and shows a note there.
    bool fromHallOfFame = false;
};

Q_DECLARE_METATYPE(HomeCreatorFilterSelection)
