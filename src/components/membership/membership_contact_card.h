#pragma once

#include "config/build_config.h"

#include <QString>
#include <QWidget>

class QPushButton;

// The support channels of this deployment (settings of the build), shown and copied by the contact card.
inline constexpr char kMembershipSupportEmail[] = MAROVANE_BUILD_SUPPORT_EMAIL;
inline constexpr char kMembershipSupportPhone[] = MAROVANE_BUILD_SUPPORT_PHONE;

// "会员咨询与投诉": where to reach the service outside the online form, with buttons that copy the address or the
// number (without its label). Copying says "已复制联系方式", or "复制失败，请选择文字手动复制".
class MembershipContactCard final : public QWidget {
    Q_OBJECT

public:
    explicit MembershipContactCard(QWidget *parent = nullptr);

    [[nodiscard]] QPushButton *copyEmailButton() const { return m_copyEmail; }
    [[nodiscard]] QPushButton *copyPhoneButton() const { return m_copyPhone; }

    // Puts the text on the clipboard and says so while the context lives.
    static void copy(QWidget *context, const QString &text);

private:
    QPushButton *m_copyEmail = nullptr;
    QPushButton *m_copyPhone = nullptr;
};

// One small line under the message field: no passwords, codes or full card numbers.
class MembershipSupportPrivacyNote final : public QWidget {
    Q_OBJECT

public:
    explicit MembershipSupportPrivacyNote(QWidget *parent = nullptr);
};
