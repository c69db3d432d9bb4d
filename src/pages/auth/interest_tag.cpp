/*
 * Draws an interest as a pill-shaped push button whose checked flag is its selection, restyled
 * from the shared auth style when that flag changes.
 */
#include "pages/auth/interest_tag.h"

#include "components/auth/auth_style.h"
#include "constants/theme/nuvo_css.h"

namespace {

QString tagStyleSheet(bool selected)
{
    const AuthStyle &style = AuthStyle::standard();
    const NuvoTextStyle &label = selected ? style.tagSelectedLabel : style.tagLabel;
    const QString background = nuvoCssColor(selected ? style.brand : style.pageBackground);
    const QString border = nuvoCssColor(selected ? style.brand : style.tagOutline);
    return QStringLiteral("QPushButton { %1 background: %2; border: 1px solid %3; border-radius: %4px; "
                          "padding: 0 %5px; min-height: %6px; }")
        .arg(label.styleSheet(), background, border)
        .arg(style.tagMinHeight / 2)
        .arg(style.tagHorizontalPadding)
        .arg(style.tagMinHeight);
}

} // namespace

InterestTag::InterestTag(const QString &label, bool selected, QWidget *parent)
    : QPushButton(label, parent)
{
    setCursor(Qt::PointingHandCursor);
    setCheckable(true);
    setSelected(selected);
}

void InterestTag::setSelected(bool selected)
{
    // A new button is unchecked and has no style sheet, so the constructor's setSelected(false)
    // must still get through to set the first look. After that, a call with the same state skips
    // the costly restyling.
    if (selected == isChecked() && !styleSheet().isEmpty())
        return;
    setChecked(selected);
    setStyleSheet(tagStyleSheet(selected));
}
