/*
 * Turns three plain fields into a style sheet and applies it to a QLineEdit, with the search flag
 * choosing radius, fill, resting border and icon.
 */
#include "components/common/nuvo_input_decoration.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_picker_style.h"
#include "constants/theme/nuvo_css.h"

#include <QAction>
#include <QLineEdit>

NuvoInputDecoration nuvoInputDecoration(const QString &hintText, const QString &labelText, bool search)
{
    return NuvoInputDecoration { hintText, labelText, search };
}

QString NuvoInputDecoration::styleSheet() const
{
    const NuvoPickerStyle &style = NuvoPickerStyle::standard();
    const int radius = search ? style.searchFieldRadius : style.fieldRadius;
    const QString background = search ? nuvoCssColor(style.background) : QStringLiteral("transparent");
    // Search keeps a 1px transparent border, so the accent border on focus does not shift the
    // text.
    const QString border = search ? QStringLiteral("transparent") : nuvoCssColor(style.outline);
    // The values go in one by one, lowest marker first, until the last arg() fills %4 and %5
    // together.
    return QStringLiteral("QLineEdit { padding: %1px; border: 1px solid %2; border-radius: %3px; background: %4; }"
                          " QLineEdit:focus { border: 1px solid %5; }")
        .arg(style.fieldPadding)
        .arg(border)
        .arg(radius)
        .arg(background, nuvoCssColor(style.accent));
}

void NuvoInputDecoration::applyTo(QLineEdit *field) const
{
    if (!field)
        return;
    field->setPlaceholderText(hintText);
    // An empty label leaves alone an accessible name the field already has.
    if (!labelText.isEmpty())
        field->setAccessibleName(labelText);
    field->setStyleSheet(styleSheet());
    if (search) {
        const NuvoPickerStyle &style = NuvoPickerStyle::standard();
        // Owned by the field, which deletes it.
        auto *icon = new QAction(NuvoIcons::icon(NuvoIconShape::Search, style.muted, style.searchIconSize), QString(), field);
        icon->setObjectName(QStringLiteral("nuvo-search-icon"));
        field->addAction(icon, QLineEdit::LeadingPosition);
    }
}
