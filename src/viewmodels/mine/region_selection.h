#pragma once

#include "api/mine/china_region_catalog.h"
#include "api/mine/mine_profile_fields.h"

#include <optional>

// The province, city and district wheels of the region picker over the catalog. A province or city without
// places under it leaves the wheels below empty, and then there is nothing to confirm.
class RegionSelection final {
public:
    RegionSelection(ChinaRegionCatalog catalog, const std::optional<MineRegion> &initial);

    [[nodiscard]] const QList<ChinaRegionNode> &provinces() const { return m_catalog.provinces; }
    [[nodiscard]] QList<ChinaRegionNode> cities() const;
    [[nodiscard]] QList<ChinaRegionNode> districts() const;
    [[nodiscard]] int provinceIndex() const { return m_province; }
    [[nodiscard]] int cityIndex() const { return m_city; }
    [[nodiscard]] int districtIndex() const { return m_district; }

    void selectProvince(int index);
    void selectCity(int index);
    void selectDistrict(int index);

    // The region of the three selected places with the catalog's names; none when a wheel is empty.
    [[nodiscard]] std::optional<MineRegion> selection() const;

private:
    ChinaRegionCatalog m_catalog;
    int m_province = 0;
    int m_city = 0;
    int m_district = 0;
};
