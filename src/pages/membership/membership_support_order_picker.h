#pragma once

#include "components/common/nuvo_bottom_sheet.h"
#include "components/membership/membership_navigation_row.h"
#include "components/membership/membership_read_lifecycle.h"

#include <QString>

#include <memory>
#include <optional>

class OrdersHistoryController;
class QVBoxLayout;

// Takes every row out of the column; the widgets go once the current event is over (one may be the sender of the
// click that asked for the new rows).
void clearMembershipSupportRows(QVBoxLayout *rows);
// Runs render once the current event is over; further requests before then join it.
void scheduleMembershipSupportRender(QObject *owner, bool &scheduled, std::function<void()> render);
// A settings-style row of the support screens.
[[nodiscard]] MembershipNavigationRowOptions membershipSupportRow(
    const QString &title, const std::optional<QString> &subtitle, std::function<void()> onTap);
// Reads on becoming visible, not again on a return to the foreground.
[[nodiscard]] MembershipReadLifecycle::Options membershipSupportReads(std::function<void()> refresh);

// "选择本人订单": the signed-in user's orders, page by page, on a sheet 75 % of the window high; a row answers its
// order id, "返回草稿" answers nothing.
class MembershipSupportOrderPicker final : public NuvoBottomSheet {
    Q_OBJECT

public:
    MembershipSupportOrderPicker(QWidget *anchor, std::shared_ptr<OrdersHistoryController> orders);
    ~MembershipSupportOrderPicker() override;

    // Opens the sheet and resolves with the chosen order id, or none.
    [[nodiscard]] QCoro::Task<std::optional<QString>> choose();
    [[nodiscard]] QWidget *list() const { return m_list; }

private:
    void render();
    void scheduleRender();

    std::shared_ptr<OrdersHistoryController> m_orders;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_rows = nullptr;
    std::optional<QString> m_answer;
    bool m_renderScheduled = false;
};
