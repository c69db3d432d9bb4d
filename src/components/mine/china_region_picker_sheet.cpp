/*
 * Lets the user choose a province, city and district on three dependent wheels. RegionSelection
 * owns the catalog and the current indexes; each wheel reports an index to it, and render then
 * rewrites all three wheels and the confirm button from the result. Confirming finishes the sheet
 * only when a complete region is selected. The static pick runs the sheet as a coroutine and
 * yields the region, or nothing when it ends without a result.
 */
#include "components/mine/china_region_picker_sheet.h"

#include "components/common/nuvo_label.h"
#include "components/mine/mine_style.h"
#include "components/mine/mine_wheel_column.h"
#include "constants/theme/nuvo_css.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Keeps the order of the nodes, so a wheel index is also the index of the node in its list.
QStringList regionNames(const QList<ChinaRegionNode> &nodes)
{
    QStringList names;
    for (const ChinaRegionNode &node : nodes)
        names.append(node.name);
    return names;
}

} // namespace

ChinaRegionPickerSheet::ChinaRegionPickerSheet(
    QWidget *anchor, ChinaRegionCatalog catalog, const std::optional<MineRegion> &initial)
    : MineBottomSheet(anchor, QStringLiteral("选择地区"), MineStyle::standard().account.sheetTopRadius + 4)
    , m_selection(std::move(catalog), initial)
{
    const MineStyle &style = MineStyle::standard();
    auto *labels = new QHBoxLayout;
    // The captions use the same stretch of 1 as the wheels below, which keeps each one centred
    // over its column.
    for (const char16_t *text : { u"省", u"市", u"区/县" }) {
        auto *label = new NuvoLabel(QString::fromUtf16(text));
        label->setAlignment(Qt::AlignCenter);
        label->setFont(style.account.sectionLabel.font);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.muted)));
        labels->addWidget(label, 1);
    }
    body()->addLayout(labels);
    auto *wheels = new QWidget;
    wheels->setObjectName(QStringLiteral("china-region-picker"));
    wheels->setFixedHeight(style.account.regionWheelsHeight);
    auto *row = new QHBoxLayout(wheels);
    row->setContentsMargins(0, 0, 0, 0);
    m_provinces = new MineWheelColumn(QStringLiteral("china-region-province-picker"));
    m_cities = new MineWheelColumn(QStringLiteral("china-region-city-picker"));
    m_districts = new MineWheelColumn(QStringLiteral("china-region-district-picker"));
    for (MineWheelColumn *wheel : { m_provinces, m_cities, m_districts })
        row->addWidget(wheel, 1);
    body()->addWidget(wheels);
    body()->addSpacing(14);
    addButtons();
    // A new province replaces the lists under it, so the selection must be updated before render
    // reads the cities and districts.
    connect(m_provinces, &MineWheelColumn::indexChosen, this, [this](int index) {
        m_selection.selectProvince(index);
        render();
    });
    connect(m_cities, &MineWheelColumn::indexChosen, this, [this](int index) {
        m_selection.selectCity(index);
        render();
    });
    connect(m_districts, &MineWheelColumn::indexChosen, this, [this](int index) {
        m_selection.selectDistrict(index);
        render();
    });
    // Repeats the condition behind the button's enabled state, so a confirmation that arrives
    // without a complete region leaves the sheet open.
    connect(this, &MineBottomSheet::confirmed, this, [this] {
        if (m_selection.selection())
            finish(1);
    });
    render();
}

// Run once at construction and after every choice; the wheels are set from the selection's own
// indexes, which may differ from what they showed before.
void ChinaRegionPickerSheet::render()
{
    m_provinces->setLabels(regionNames(m_selection.provinces()), m_selection.provinceIndex());
    m_cities->setLabels(regionNames(m_selection.cities()), m_selection.cityIndex());
    m_districts->setLabels(regionNames(m_selection.districts()), m_selection.districtIndex());
    // A province or city without places under it has nothing to confirm.
    confirmButton()->setEnabled(m_selection.selection().has_value());
}

QCoro::Task<std::optional<MineRegion>> ChinaRegionPickerSheet::pick(
    QWidget *anchor, ChinaRegionCatalog catalog, std::optional<MineRegion> initial)
{
    // The catalog is moved into the sheet and must not be used here afterwards.
    auto *sheet = new ChinaRegionPickerSheet(anchor, std::move(catalog), initial);
    // Shared with the handler, which copies the region out while the sheet is finishing. It stays
    // empty when there is no result, and the sheet is not touched after the await.
    auto answer = std::make_shared<std::optional<MineRegion>>();
    connect(sheet, &NuvoOverlay::finished, sheet, [sheet, answer](std::optional<int> result) {
        if (result)
            *answer = sheet->selection().selection();
    });
    (void)co_await sheet->result();
    co_return *answer;
}
