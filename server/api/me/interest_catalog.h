#pragma once

#include "core/json.h"

#include <QString>

class Database;

// The catalogue of interest tags in their categories, as the sample world's "onboarding" document gives them:
// what the onboarding offers, what a profile's "interests" are named by.
class InterestCatalog final {
public:
    explicit InterestCatalog(Database &db);

    void createSchema();
    void seed(const Json &world);
    // [{"code","name","interests":[{"id","name"}]}] in catalogue order.
    [[nodiscard]] Json categories() const;
    // [{"id","name"}] of the known ids among the given ones, in the given order.
    [[nodiscard]] Json interests(const Json &ids) const;
    [[nodiscard]] bool knows(const QString &id) const;

private:
    Database &m_db;
};
