#pragma once

#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

struct CompanionSelectableCoupon;

// What one coupon row of the reservation's coupon sheet shows.
struct CompanionCouponRowContent final {
    QString id;
    QString title; // the coupon's title, "服务优惠券" when empty
    QString amount; // the discount as money
    QString minimum; // "满 … 可用" or "无最低订单金额限制"
    QString validity; // "有效至 …" or "有效期待核验"
    QString rules; // as given, shown as plain text; may be empty
    std::optional<QString> reason; // why it cannot be used for the product; none when it can
    QString button; // "不可使用", "已选择此券" or "使用此券"

    [[nodiscard]] bool usable() const { return !reason.has_value(); }
};

// Paints one coupon (no widget per row) in a panel: the title with the amount at its right (muted when the coupon
// cannot be used), the minimum, the validity, the rules, the reason in the error colour, and the outlined button,
// whose click asks to use a usable coupon; an unusable one's button is drawn disabled and does nothing.
class CompanionCouponRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using ContentOf = std::function<CompanionCouponRowContent(const CompanionSelectableCoupon &)>;

    explicit CompanionCouponRowDelegate(ContentOf contentOf, QObject *parent = nullptr);

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where each element of a row of this content sits.
    struct Layout {
        QRect card;
        QRect title;
        QRect amount;
        QRect minimum;
        QRect validity;
        QRect rules;
        QRect reason;
        QRect button;
    };
    [[nodiscard]] static Layout layoutFor(const QRect &row, const CompanionCouponRowContent &content);
    [[nodiscard]] CompanionCouponRowContent contentOf(const CompanionSelectableCoupon &coupon) const
    {
        return m_contentOf(coupon);
    }

Q_SIGNALS:
    void chosen(const QString &couponId);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

private:
    ContentOf m_contentOf;
};
