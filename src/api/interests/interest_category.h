#pragma once

#include "utils/json.h"

#include <QList>
#include <QString>

struct InterestOption final {
    QString id; // sent in "interest_ids" and kept in selections
    QString name;

    // The text forms of "id" and "name" (a number becomes its decimal text); empty when absent or null.
    [[nodiscard]] static InterestOption fromJson(const Json &json);
    friend bool operator==(const InterestOption &, const InterestOption &) = default;
};

// One heading of the interest catalogue with its tags, in the order received.
struct InterestCategory final {
    QString code;
    QString name;
    QList<InterestOption> interests;

    // "interests" must be an array (else none); elements that are not objects, and options whose id or name is
    // empty, are dropped.
    [[nodiscard]] static InterestCategory fromJson(const Json &json);
    friend bool operator==(const InterestCategory &, const InterestCategory &) = default;
};
