#pragma once

#include "utils/json.h"

#include <QMetaType>
#include <QString>

// One community the signed-in creator (or the manager acting for a creator) may moderate. Id 0 stands for "every
// community" where a picker offers that choice.
struct ManagedCommunity final {
    qint64 id = 0;
    QString name;

    // "id" is the text of the value parsed as an integer and must be there; "name" is the value's text form.
    // Throws JsonFormatError otherwise.
    [[nodiscard]] static ManagedCommunity fromJson(const Json &json);

    friend bool operator==(const ManagedCommunity &, const ManagedCommunity &) = default;
};
Q_DECLARE_METATYPE(ManagedCommunity)
