#pragma once

#include <QIcon>
#include <QString>

#include <optional>

class AuthLineField;
class AuthScaffold;
class QAbstractButton;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The fields the sign-in, registration, password and binding screens share, all underlined.
namespace AuthFormFields {

// "手机号码" with the fixed "+86" and its down arrow (a label, not a picker); digits only, at most 11.
AuthLineField *phone(const QString &fieldKey = {}, const QString &underlineKey = {});
// A digits-only code field of at most 6 with the given trailing code button (taken over).
AuthLineField *code(const QString &hint, QWidget *codeButton, const QString &fieldKey = {},
    const QString &underlineKey = {});
// An obscured password field of at most 64 with an optional trailing view (taken over).
AuthLineField *password(const QString &hint, const QString &fieldKey = {}, const QString &underlineKey = {},
    QWidget *trailing = nullptr);
// The text button trailing a code field ("获取验证码" / "60s").
QPushButton *codeButton();
// What the eye of a password field draws as the field is hidden or shown.
enum class EyeIcon {
    ShowsAction, // open while hidden, struck through while shown: what a tap does
    ShowsState, // open while shown, struck through while hidden: what the field does now
    Fixed, // the open eye whatever the field does
};

// An eye button for a password field's trailing place; bindVisibility() connects it.
QAbstractButton *visibilityButton(const QString &key = {});
// A tap flips the field between hidden and shown; the tooltips follow when given.
void bindVisibility(QAbstractButton *button, AuthLineField *field, const QString &showTip = {},
    const QString &hideTip = {}, EyeIcon icon = EyeIcon::ShowsAction);
void bindVisibility(QAbstractButton *button, AuthLineField *field, EyeIcon icon);
// The eye's picture for a field that is hidden (obscured) or shown.
[[nodiscard]] QIcon eyeIcon(EyeIcon icon, bool obscured);
// A footer link: plain text followed by a bold highlighted phrase ("还没有账号？ " "注册").
QPushButton *footerLink(const QString &text, const QString &highlighted);
// The widest a form column grows; on a wide desktop window the column stays centred at this width.
inline constexpr int kFormMaxWidth = 480;
// The scaffold of a form screen filling page: 44 above the title, 41 under the subtitle, the column at most
// maxWidth wide, and a tap outside a field takes the keyboard focus away.
AuthScaffold *formScaffold(QWidget *page, const QString &title, std::optional<int> maxWidth = kFormMaxWidth);
// The frame of an onboarding screen filling page (no bar, the sign-in screens' background) and the column of its
// content, with the onboarding side, top and bottom margins.
QVBoxLayout *onboardingColumn(QWidget *page);
// A subtitle line: the lead text in the subtitle style followed by the brand mark (taken over).
QWidget *brandLine(const QString &lead, QWidget *mark);

} // namespace AuthFormFields
