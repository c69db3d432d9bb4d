/*
 * Builds one shared set of colours and text styles for the picker screens and applies it to cards
 * and labels. standard() takes the colours and fonts from the light theme, while the pixel sizes
 * keep the defaults given in the struct.
 */
#include "components/messages/group_invitee_picker_style.h"

#include "components/common/nuvo_label.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

#include <QWidget>

const GroupInviteePickerStyle &GroupInviteePickerStyle::standard()
{
    // Built on the first call and then shared, so every caller sees the same values for the rest
    // of the run.
    static const GroupInviteePickerStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        GroupInviteePickerStyle s;
        s.pageBackground = c.background;
        s.surface = c.surface;
        s.divider = c.outline;
        s.avatarPlaceholder = c.accentPale;
        s.avatarIcon = c.accent;
        s.check = c.accent;
        s.checkBorder = c.faint;
        s.chevron = c.faint;
        s.errorText = c.error;
        s.warningText = c.warning;
        s.accent = c.accent;
        s.onAccent = c.onAccent;
        s.noteBox = c.background;
        s.name = NuvoTextStyle::make(base, 15, 500, c.text);
        s.note = NuvoTextStyle::make(base, 12, 400, c.muted);
        s.header = NuvoTextStyle::make(base, 13, 600, c.muted);
        s.cardTitle = NuvoTextStyle::make(base, 14, 600, c.text);
        s.body = NuvoTextStyle::make(base, 14, 400, c.text);
        return s;
    }();
    return style;
}

void GroupInviteePickerStyle::makeCard(QWidget *card, const QString &name) const
{
    card->setObjectName(name);
    // Without this attribute a QWidget subclass would not draw the background that its style sheet
    // sets.
    card->setAttribute(Qt::WA_StyledBackground);
    // The selector matches the object name set above, which keeps the background and the rounding
    // off the card's children.
    card->setStyleSheet(
        QStringLiteral("#%1 { background: %2; border-radius: %3px; }").arg(name, nuvoCssColor(surface)).arg(cardRadius));
}

QLabel *GroupInviteePickerStyle::label(const NuvoTextStyle &text, const QString &name, QWidget *parent)
{
    auto *label = new NuvoLabel(parent);
    label->setObjectName(name);
    label->setFont(text.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(text.color)));
    label->setWordWrap(true);
    return label;
}
