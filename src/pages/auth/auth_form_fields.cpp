/*
 * Builds the shared widgets of the account screens: line fields, their trailing buttons, footer
 * links and the page frames around them. Field builders fill an options struct, move it into the
 * new field and name the field by its key, so options must be complete before the move. Fields,
 * buttons and lines come back without a parent, so the caller has to place them in a layout. A
 * password eye takes two steps: visibilityButton() makes it and bindVisibility() ties it to its
 * field.
 */
#include "pages/auth/auth_form_fields.h"

#include "components/auth/auth_line_field.h"
#include "components/auth/auth_scaffold.h"
#include "components/auth/auth_style.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_screen_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace AuthFormFields {

namespace {

constexpr int kEyeIconSize = 20;

// Made of labels, so "+86" is no part of the text typed into the field.
QWidget *phonePrefix()
{
    auto *prefix = new QWidget;
    auto *row = new QHBoxLayout(prefix);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(new NuvoLabel(QStringLiteral("+86")));
    // A fixed label: only mainland numbers are accepted, so the arrow opens nothing.
    auto *arrow = new NuvoLabel(QStringLiteral("\u25BE"));
    arrow->setObjectName(QStringLiteral("auth-phone-prefix-arrow"));
    row->addWidget(arrow);
    return prefix;
}

} // namespace

AuthLineField *phone(const QString &fieldKey, const QString &underlineKey)
{
    AuthLineFieldOptions options;
    options.hintText = QStringLiteral("手机号码");
    options.leading = phonePrefix();
    // Eleven digits are a whole mainland mobile number without the country code.
    options.maxLength = 11;
    options.digitsOnly = true;
    options.underlined = true;
    options.underlineKey = underlineKey;
    auto *field = new AuthLineField(std::move(options));
    field->setObjectName(fieldKey);
    return field;
}

AuthLineField *code(const QString &hint, QWidget *codeButton, const QString &fieldKey, const QString &underlineKey)
{
    AuthLineFieldOptions options;
    options.hintText = hint;
    options.trailing = codeButton;
    options.maxLength = 6;
    options.digitsOnly = true;
    options.underlined = true;
    options.underlineKey = underlineKey;
    auto *field = new AuthLineField(std::move(options));
    field->setObjectName(fieldKey);
    return field;
}

AuthLineField *password(const QString &hint, const QString &fieldKey, const QString &underlineKey, QWidget *trailing)
{
    AuthLineFieldOptions options;
    options.hintText = hint;
    options.trailing = trailing;
    // Starts hidden; bindVisibility() reads this state when it sets up the eye. digitsOnly is left
    // at its default here, unlike in the phone and code fields.
    options.obscureText = true;
    options.maxLength = 64;
    options.underlined = true;
    options.underlineKey = underlineKey;
    auto *field = new AuthLineField(std::move(options));
    field->setObjectName(fieldKey);
    return field;
}

QPushButton *codeButton()
{
    auto *button = new QPushButton(QStringLiteral("获取验证码"));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QAbstractButton *visibilityButton(const QString &key)
{
    auto *button = new QToolButton;
    button->setObjectName(key);
    button->setAutoRaise(true);
    button->setCheckable(true);
    button->setIconSize(QSize(kEyeIconSize, kEyeIconSize));
    // The picture until bindVisibility() replaces it with the one for the chosen EyeIcon.
    button->setIcon(eyeIcon(EyeIcon::Fixed, true));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QIcon eyeIcon(EyeIcon icon, bool obscured)
{
    // Fixed matches neither branch below and keeps this shape. For a hidden field, ShowsAction
    // gives Eye and ShowsState gives EyeOff.
    NuvoIconShape shape = NuvoIconShape::Eye;
    if (icon == EyeIcon::ShowsAction)
        shape = obscured ? NuvoIconShape::Eye : NuvoIconShape::EyeOff;
    else if (icon == EyeIcon::ShowsState)
        shape = obscured ? NuvoIconShape::EyeOff : NuvoIconShape::Eye;
    return NuvoIcons::icon(shape, AuthStyle::standard().subtitle.color, kEyeIconSize);
}

void bindVisibility(QAbstractButton *button, AuthLineField *field, EyeIcon icon)
{
    // Empty tips make the longer overload leave the button's tooltip alone.
    bindVisibility(button, field, {}, {}, icon);
}

void bindVisibility(
    QAbstractButton *button, AuthLineField *field, const QString &showTip, const QString &hideTip, EyeIcon icon)
{
    // Derives tip, checked state and icon from the field, which is the one holder of the state.
    // The pointers are captured plainly: the connection below ends when either the button or the
    // field is destroyed.
    const auto updateTip = [button, field, showTip, hideTip, icon] {
        if (!showTip.isEmpty())
            button->setToolTip(nuvoPlainToolTip(field->obscured() ? showTip : hideTip));
        // A checkable button has already flipped itself on the click; this sets it to the field's
        // state again, checked while the text is shown. setChecked() does not emit clicked, so
        // there is no loop.
        button->setChecked(!field->obscured());
        button->setIcon(eyeIcon(icon, field->obscured()));
    };
    // Run once before the first click, so the button matches the field from the start.
    updateTip();
    QObject::connect(button, &QAbstractButton::clicked, field, [field, updateTip] {
        field->setObscured(!field->obscured());
        updateTip();
    });
}

QPushButton *footerLink(const QString &text, const QString &highlighted)
{
    auto *button = new QPushButton;
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // The words sit in a child label and the button's own text is empty, so assistive tools get
    // the plain text here.
    button->setAccessibleName(text + highlighted);
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(8, 0, 8, 0);
    // Both parts are escaped because the label reads markup: a "<" in them shows as a character,
    // and only the bold tags take effect.
    auto *label = new NuvoLabel(text.toHtmlEscaped() + QStringLiteral("<b>") + highlighted.toHtmlEscaped()
        + QStringLiteral("</b>"));
    nuvoUseOwnMarkup(label);
    // Clicks on the words have to reach the button beneath.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The button may be wider than its text (a child of the form column is): the text stays in the middle.
    label->setAlignment(Qt::AlignCenter);
    row->addWidget(label);
    // A push button does not size itself by a child layout, so the minimum is set by hand. A label
    // of 100 by 20 gives 116 by 32: the two side margins of 8, and 6 above and below.
    button->setMinimumHeight(label->sizeHint().height() + 12);
    button->setMinimumWidth(label->sizeHint().width() + 16);
    return button;
}

QVBoxLayout *onboardingColumn(QWidget *page)
{
    const AuthStyle &style = AuthStyle::standard();
    // The column belongs to this body, not to page, so callers add their content to the returned
    // layout.
    auto *body = new QWidget;
    NuvoScreenFrame::on(page, NuvoScreenFrameOptions::noBar(style.pageBackground))->setBody(body);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(
        style.onboardingSideMargin, style.onboardingTopSpacing, style.onboardingSideMargin, style.footerBottomSpace);
    column->setSpacing(0);
    return column;
}

AuthScaffold *formScaffold(QWidget *page, const QString &title, std::optional<int> maxWidth)
{
    AuthScaffoldOptions options;
    options.title = title;
    options.topSpacing = 44;
    options.subtitleGap = 41;
    options.maxWidth = maxWidth;
    options.dismissKeyboardOnTap = true;
    auto *scaffold = new AuthScaffold(std::move(options), page);
    // Installs the page's own layout, so page must not have one yet.
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);
    return scaffold;
}

QWidget *brandLine(const QString &lead, QWidget *mark)
{
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const NuvoTextStyle &style = AuthStyle::standard().subtitle;
    auto *text = new NuvoLabel(lead);
    text->setFont(style.font);
    text->setStyleSheet(style.styleSheet());
    row->addWidget(text);
    row->addWidget(mark);
    // The stretch takes the spare width and keeps lead and mark together at the left.
    row->addStretch();
    return line;
}

} // namespace AuthFormFields
