#pragma once

#include "utils/json.h"

#include <QList>
#include <QString>

// One entry of the occupation catalog (GET "/profile-options/occupations").
struct MineOccupationOption final {
    QString code;
    QString name;

    // The reply's data: an array of objects; entries whose code or name is empty are dropped, the server's order
    // kept. Throws the list decoder's error.
    [[nodiscard]] static QList<MineOccupationOption> listFromJson(const Json &data);

    friend bool operator==(const MineOccupationOption &, const MineOccupationOption &) = default;
};
