#pragma once

#include "components/common/nuvo_nested_scroll_area.h"

#include <QObject>
#include <QPointer>

class CompanionBenefitsKit;
class NuvoPagedListBase;
struct CompanionBenefitItem;

// The points mall: the points card over the sub-tabs "服务券" (the items to redeem) and "兑换记录" (the coupons
// redeemed), the card scrolling away before the sub-tab's own list does. It is the page's body on "?tab=mall" and
// lies inside the page's scroll, without margins of its own, on a tab that names no tab (nested). The tab lives as
// long as its view.
class CompanionBenefitsMallTab final : public QObject {
    Q_OBJECT

public:
    CompanionBenefitsMallTab(CompanionBenefitsKit &kit, bool nested);
    ~CompanionBenefitsMallTab() override;

    [[nodiscard]] NuvoNestedScrollArea *view() const { return m_view; }
    // The refresh of the sub-tab shown, once its list was built.
    void refresh();

private:
    [[nodiscard]] QWidget *list(int index);
    [[nodiscard]] QWidget *mallItem(const CompanionBenefitItem &item);
    void confirmRedeem(const CompanionBenefitItem &item);
    void follow(NuvoPagedListBase *list);

    CompanionBenefitsKit &m_kit;
    QPointer<NuvoNestedScrollArea> m_view;
    int m_shownTab = 0;
};
