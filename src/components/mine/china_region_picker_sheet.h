/*
 * Declares a bottom sheet for choosing a region, normally used through pick, with accessors that
 * expose its state and wheels.
 */
#pragma once

#include "components/mine/mine_bottom_sheet.h"
#include "viewmodels/mine/region_selection.h"

#include <optional>

class MineWheelColumn;

// "选择地区": province, city and district wheels over the catalog; closes with the region chosen.
class ChinaRegionPickerSheet final : public MineBottomSheet {
    Q_OBJECT

public:
    ChinaRegionPickerSheet(QWidget *anchor, ChinaRegionCatalog catalog, const std::optional<MineRegion> &initial);

    // The arguments are taken by value because the coroutine can outlive the caller's expression.
    [[nodiscard]] static QCoro::Task<std::optional<MineRegion>> pick(
        QWidget *anchor, ChinaRegionCatalog catalog, std::optional<MineRegion> initial);

    [[nodiscard]] const RegionSelection &selection() const { return m_selection; }
    [[nodiscard]] MineWheelColumn *provinceWheel() const { return m_provinces; }
    [[nodiscard]] MineWheelColumn *cityWheel() const { return m_cities; }
    [[nodiscard]] MineWheelColumn *districtWheel() const { return m_districts; }

private:
    void render();

    // The single source for the wheels' labels and indexes and for whether confirming is possible.
    RegionSelection m_selection;
    // Not owned through these pointers: the row layout gives the wheels their Qt parent.
    MineWheelColumn *m_provinces = nullptr;
    MineWheelColumn *m_cities = nullptr;
    MineWheelColumn *m_districts = nullptr;
};
