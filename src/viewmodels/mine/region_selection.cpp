/*
 * Keeps a province, city and district choice as three indexes into a nested catalog. Each lower
 * list is derived from the indexes above it, so they must be set from the top down.
 */
#include "viewmodels/mine/region_selection.h"

namespace {

// An unknown code falls back to the first entry. An empty list also gives 0, which selection()
// then rejects as out of range.
int regionIndexOf(const QList<ChinaRegionNode> &nodes, const QString &code)
{
    for (int i = 0; i < nodes.size(); ++i) {
        if (nodes.at(i).code == code)
            return i;
    }
    return 0;
}

} // namespace

RegionSelection::RegionSelection(ChinaRegionCatalog catalog, const std::optional<MineRegion> &initial)
    : m_catalog(std::move(catalog))
{
    if (!initial)
        return;
    // The order matters: cities() reads m_province and districts() reads m_city.
    m_province = regionIndexOf(provinces(), initial->provinceCode);
    m_city = regionIndexOf(cities(), initial->cityCode);
    m_district = regionIndexOf(districts(), initial->districtCode);
}

QList<ChinaRegionNode> RegionSelection::cities() const
{
    return m_province < provinces().size() ? provinces().at(m_province).children : QList<ChinaRegionNode>();
}

QList<ChinaRegionNode> RegionSelection::districts() const
{
    const QList<ChinaRegionNode> all = cities();
    return m_city < all.size() ? all.at(m_city).children : QList<ChinaRegionNode>();
}

// The old lower indexes pointed into another province's lists, so both return to the first entry.
void RegionSelection::selectProvince(int index)
{
    m_province = index;
    m_city = 0;
    m_district = 0;
}

void RegionSelection::selectCity(int index)
{
    m_city = index;
    m_district = 0;
}

void RegionSelection::selectDistrict(int index)
{
    m_district = index;
}

// Gives a region only when all three levels exist; a city without districts has size 0, so index 0
// fails and the result is empty.
std::optional<MineRegion> RegionSelection::selection() const
{
    const QList<ChinaRegionNode> cityList = cities();
    const QList<ChinaRegionNode> districtList = districts();
    if (m_province >= provinces().size() || m_city >= cityList.size() || m_district >= districtList.size())
        return std::nullopt;
    const ChinaRegionNode &province = provinces().at(m_province);
    const ChinaRegionNode &city = cityList.at(m_city);
    const ChinaRegionNode &district = districtList.at(m_district);
    return MineRegion { province.code, province.name, city.code, city.name, district.code, district.name };
}
