#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

struct MembershipPurchaseOrder;
class MembershipPurchaseController;
class QPushButton;

// The verified facts of one order in a plain card: product and channel over the order number (with
// "复制订单编号"), times, payment, delivery and refund states, amounts, the original interval and whether the
// order still covers the membership now.
class MembershipOrderFacts final : public QWidget {
    Q_OBJECT

public:
    MembershipOrderFacts(const MembershipPurchaseOrder &order, std::function<void()> onCopy, QWidget *parent = nullptr);

    [[nodiscard]] const QString &heading() const { return m_heading; }
    // Caption and value, top to bottom.
    [[nodiscard]] const QList<std::pair<QString, QString>> &rows() const { return m_rows; }
    [[nodiscard]] QPushButton *copyButton() const { return m_copy; }

    [[nodiscard]] static QList<std::pair<QString, QString>> rowsOf(const MembershipPurchaseOrder &order);

private:
    QString m_heading;
    QList<std::pair<QString, QString>> m_rows;
    QPushButton *m_copy = nullptr;
};

// The conclusion of an order: its short status when it is not a plain paid purchase, else the label of its
// displayed purchase state (the controller's live one for the order it holds).
[[nodiscard]] QString membershipOrderDisplayTitle(const MembershipPurchaseController &controller,
    const MembershipPurchaseOrder &order);
