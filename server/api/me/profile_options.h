#pragma once

#include "core/json.h"

#include <QString>

#include <optional>

// The choices a profile draws from, as the sample world's "me" document lists them: the regions (province,
// city and district with their codes) and the occupations.
class ProfileOptions final {
public:
    explicit ProfileOptions(Json world);

    // The region object {"province_code","province_name","city_code","city_name","district_code",
    // "district_name"} whose three codes are these, or nullopt.
    [[nodiscard]] std::optional<Json> region(const QString &province, const QString &city, const QString &district) const;
    [[nodiscard]] std::optional<Json> regionOfDistrict(const QString &district) const;
    [[nodiscard]] std::optional<QString> occupationName(const QString &code) const;
    [[nodiscard]] const Json &world() const { return m_world; }

private:
    Json m_world;
};
