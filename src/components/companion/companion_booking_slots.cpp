/*
 * Answers a pay action with a timed toast on context; changeId is left unread, so both cases look
 * alike.
 */
#include "components/companion/companion_booking_slots.h"

#include "components/common/nuvo_toast.h"

#include <chrono>

void payCompanionBooking(QWidget *context, const std::optional<QString> &changeId)
{
    (void)changeId;
    using namespace std::chrono_literals;
    NuvoToast::show(context, QStringLiteral("请在手机应用中使用微信或支付宝付款"), std::nullopt, 4000ms);
}
