#pragma once

#include "utils/json.h"

#include <QList>
#include <QString>

// One place of the region catalog: provinces hold cities, cities hold districts, each in the catalog's order.
struct ChinaRegionNode final {
    QString code;
    QString name;
    QList<ChinaRegionNode> children;

    // "code" and "name" required texts; "children" an array of objects or null. Throws JsonFormatError.
    [[nodiscard]] static ChinaRegionNode fromJson(const Json &json);

    friend bool operator==(const ChinaRegionNode &, const ChinaRegionNode &) = default;
};

// The China region catalog of GET "/profile-options/china-regions".
struct ChinaRegionCatalog final {
    QString version;
    QString scope;
    QList<ChinaRegionNode> provinces;

    // "version" and "scope" required texts; "provinces" an array of objects or null. Throws JsonFormatError.
    [[nodiscard]] static ChinaRegionCatalog fromJson(const Json &json);

    friend bool operator==(const ChinaRegionCatalog &, const ChinaRegionCatalog &) = default;
};
