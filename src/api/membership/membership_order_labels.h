#pragma once

#include "api/membership/membership_money.h"
#include "api/membership/membership_purchase_enums.h"

#include <QString>

#include <optional>

struct MembershipPurchaseOrder;

// The one way membership screens and their holders write money and name orders and channels; pure functions of
// their input.

// "CNY 18.00": the code, a blank, whole units, a point and two digits; "金额信息待同步" for none. Two decimal places
// are assumed for every currency: display prices are CNY.
[[nodiscard]] QString membershipMoneyLabel(const std::optional<MembershipMoney> &money);
// "待付款", "支付处理中", "支付结果待核对", "权益开通处理中", "购买成功" or "已关闭（确认未付款）".
[[nodiscard]] QString membershipPurchaseStateLabel(MembershipOrderState state);
// The short status of an order: its refund state when there is one, else its trial progress or purchase state.
[[nodiscard]] QString membershipOrderLabel(const MembershipPurchaseOrder &order);
// "月会员", "季会员", "年会员", or "会员购买" for any other plan code.
[[nodiscard]] QString membershipProductTitle(const QString &productId);
// "Apple", "微信支付" or "支付宝".
[[nodiscard]] QString membershipChannelName(PaymentChannel channel);
// The same name for a channel's wire value ("apple_iap", "wechat_app", "alipay_app"); "待同步" for any other text.
[[nodiscard]] QString membershipChannelNameOfWire(const QString &wire);
