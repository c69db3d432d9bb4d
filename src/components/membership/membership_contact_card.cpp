/*
 * Shows the build's support address and number as selectable text, each followed by a button that
 * copies the bare value. Both buttons go through the static copy(), which writes to the clipboard
 * and reports the outcome in a toast. The privacy note reuses the same line helper for a single
 * small paragraph.
 */
#include "components/membership/membership_contact_card.h"

#include "components/common/nuvo_label.h"
#include "components/common/nuvo_toast.h"
#include "components/membership/membership_card.h"
#include "constants/theme/nuvo_theme.h"
#include "platform/clipboard/app_clipboard.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Makes a wrapping label in the font of the given theme role. It has no parent yet; adding it to a
// layout gives it one.
NuvoLabel *contactCardLine(const QString &text, NuvoTextRole role, bool selectable = false)
{
    auto *label = new NuvoLabel(text);
    const NuvoTheme theme = NuvoTheme::light();
    label->setFont(theme.text(role).font);
    label->setWordWrap(true);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

// The context is both the receiver of the connection and the place for the toast, so the click
// handler is disconnected once that widget is destroyed.
QPushButton *contactCardCopyButton(const QString &label, const QString &value, QWidget *context)
{
    auto *button = new QPushButton(label);
    NuvoTheme::setButtonKind(button, NuvoButtonKind::Text);
    QObject::connect(button, &QPushButton::clicked, context, [context, value] { MembershipContactCard::copy(context, value); });
    return button;
}

} // namespace

MembershipContactCard::MembershipContactCard(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("membership-contact-card"));
    const QString email = QString::fromLatin1(kMembershipSupportEmail);
    const QString phone = QString::fromLatin1(kMembershipSupportPhone);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(contactCardLine(QStringLiteral("会员咨询与投诉"), NuvoTextRole::TitleMedium));
    // One line of text, set as its two sentences: a wrapped line measured at one width keeps that height.
    column->addWidget(contactCardLine(QStringLiteral("会员权益、扣款、退款协助或账号归属问题可联系以下渠道。"), NuvoTextRole::BodyMedium));
    column->addWidget(contactCardLine(QStringLiteral("在线提交不可用时仍可联系；请勿提供密码或验证码。"), NuvoTextRole::BodyMedium));
    // Selectable by mouse and keyboard, so the manual copying suggested by the failure toast is
    // possible.
    column->addWidget(contactCardLine(QStringLiteral("客服邮箱：") + email, NuvoTextRole::BodyMedium, true));
    m_copyEmail = contactCardCopyButton(QStringLiteral("复制客服邮箱"), email, this);
    // Left alignment keeps the button at its own width; without it the column would stretch it
    // across the card.
    column->addWidget(m_copyEmail, 0, Qt::AlignLeft);
    column->addWidget(contactCardLine(QStringLiteral("客服电话：") + phone, NuvoTextRole::BodyMedium, true));
    m_copyPhone = contactCardCopyButton(QStringLiteral("复制客服电话"), phone, this);
    column->addWidget(m_copyPhone, 0, Qt::AlignLeft);
    column->addWidget(contactCardLine(QStringLiteral("复制联系方式不会发送问题、取消订阅或申请退款。"), NuvoTextRole::BodySmall));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MembershipCard(body));
}

// An exception from the clipboard counts as a failed copy and doesn't leave this method, which
// matters because it runs inside a click handler.
void MembershipContactCard::copy(QWidget *context, const QString &text)
{
    // Turns null if the context is destroyed during the clipboard call; the text may then be
    // copied, but no toast is shown.
    const QPointer<QWidget> guard(context);
    bool copied = false;
    try {
        copied = AppClipboard::setText(text);
    } catch (...) {
        copied = false;
    }
    if (guard)
        NuvoToast::show(guard, copied ? QStringLiteral("已复制联系方式") : QStringLiteral("复制失败，请选择文字手动复制"));
}

MembershipSupportPrivacyNote::MembershipSupportPrivacyNote(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(contactCardLine(
        QStringLiteral("请勿填写密码、验证码、完整银行卡号或完整支付凭证。只描述问题发生的时间和现象。"), NuvoTextRole::BodySmall));
}
