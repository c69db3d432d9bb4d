#pragma once

#include <QString>
#include <QWidget>

class MineSettingRow;
class QAbstractButton;

// What the compact membership card shows.
struct MembershipCompactCardContent final {
    QString statusText;
    bool showBenefitEntries = false;
    bool showPurchaseEntry = false;
};

// The mine tab's membership card: a row "MaroVane 会员" with the status line that opens the membership center,
// and, where benefit entries may appear, shortcuts to the avatar frames and the profile themes. A card with the
// key "mine-membership-summary" and space below it.
class MembershipCompactCard final : public QWidget {
    Q_OBJECT

public:
    explicit MembershipCompactCard(MembershipCompactCardContent content, QWidget *parent = nullptr);

    [[nodiscard]] MineSettingRow *summaryRow() const { return m_row; }
    // "会员中心" where purchases may appear, else "查看权益".
    [[nodiscard]] QString trailingText() const;
    // The shortcut buttons, in order ("头像装扮", "主页主题"); empty without benefit entries.
    [[nodiscard]] const QList<QAbstractButton *> &shortcuts() const { return m_shortcuts; }

Q_SIGNALS:
    // The path the tapped entry leads to.
    void openRequested(const QString &path);

private:
    MineSettingRow *m_row = nullptr;
    QList<QAbstractButton *> m_shortcuts;
};
