#pragma once

#include "api/companion/companion_coupon_picker_item.h"
#include "components/common/nuvo_bottom_sheet.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class CompanionAsyncView;
class CompanionCouponPickerState;
class CompanionCouponRowDelegate;
class NuvoPagedListBase;
class QLabel;
class QPushButton;
struct CompanionCouponRowContent;

// The reservation's coupon sheet, 85 % of the window high: the header with "关闭选券", "不使用优惠券", then the
// buyer's coupons page by page, each with its value, minimum, validity, rules and, when it cannot be used for the
// product, the reason. A usable coupon's button closes the sheet with it.
class CompanionCouponPickerSheet final : public NuvoBottomSheet {
    Q_OBJECT

public:
    CompanionCouponPickerSheet(QWidget *anchor, std::unique_ptr<CompanionCouponPickerState> state);
    ~CompanionCouponPickerSheet() override;

    [[nodiscard]] CompanionCouponPickerState *state() const { return m_state.get(); }
    // The painted rows of the page shown and their delegate.
    [[nodiscard]] NuvoPagedListBase *list() const { return m_list; }
    [[nodiscard]] CompanionCouponRowDelegate *rows() const { return m_rows; }
    // What the row of this coupon shows now.
    [[nodiscard]] CompanionCouponRowContent rowContent(const CompanionSelectableCoupon &coupon) const;
    // What the sheet closed with; none when it was closed without a selection.
    QCoro::Task<std::optional<CompanionCouponSelection>> selection();

private:
    void render();
    [[nodiscard]] QWidget *makeFooter();
    void choose(const QString &couponId);

    std::unique_ptr<CompanionCouponPickerState> m_state;
    CompanionAsyncView *m_body = nullptr;
    CompanionCouponRowDelegate *m_rows = nullptr;
    NuvoPagedListBase *m_list = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_pager = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;
    QLabel *m_pageNumber = nullptr;
    std::optional<CompanionSelectableCoupon> m_chosen;
};

// Opens the sheet over context; see CompanionCouponPickerSheet::selection.
QCoro::Task<std::optional<CompanionCouponSelection>> showCompanionCouponPicker(
    QWidget *context, std::unique_ptr<CompanionCouponPickerState> state);
