/*
 * Builds the light theme from a set of colour tokens and the application's default font, and puts
 * it on screen as a palette plus one style sheet. light() fills the colours first, because the
 * text roles and component styles copy theirs out of them. palette() and styleSheet() then read
 * the finished theme, and the two apply() overloads hand both results to the whole application or
 * to one window. Single widgets join in through setButtonKind() and setSurfaceKind(), which store
 * a string property and have the style look at the widget again.
 */
#include "constants/theme/nuvo_theme.h"

#include "constants/theme/nuvo_style.h"
#include "constants/theme/nuvo_style_sheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QStyle>

namespace {

// The setters call this after writing the property; polishing before the write would match the
// rules against the old value.
void repolish(QWidget *widget)
{
    // A dynamic property only takes effect in the style sheet after the widget is polished again.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

// A style sheet rule that picks buttons by kButtonKindProperty has to spell these values exactly:
// CompactFilled is "compact", not "compactFilled".
const char *buttonKindName(NuvoButtonKind kind)
{
    switch (kind) {
    case NuvoButtonKind::Filled:
        return "filled";
    case NuvoButtonKind::Outlined:
        return "outlined";
    case NuvoButtonKind::Text:
        return "text";
    case NuvoButtonKind::CompactFilled:
        return "compact";
    }
    // Reached only by a value cast from outside the enum, as each enumerator returns above.
    return "text";
}

const char *surfaceKindName(NuvoSurfaceKind kind)
{
    switch (kind) {
    case NuvoSurfaceKind::AppBar:
        return "appBar";
    case NuvoSurfaceKind::NavigationBar:
        return "navigationBar";
    case NuvoSurfaceKind::BottomNavigation:
        return "bottomNavigation";
    case NuvoSurfaceKind::Divider:
        return "divider";
    }
    return "appBar";
}

} // namespace

NuvoTheme NuvoTheme::light()
{
    NuvoTheme theme;
    theme.m_colors = NuvoColorTokens::light();
    // A reference to the tokens just stored, so it must follow the assignment. Each style keeps
    // its own copy of a colour: changing m_colors later would not reach the styles.
    const NuvoColorTokens &c = theme.m_colors;
    const QFont base = QApplication::font();
    // Leaving out the line height keeps it empty, and lineSpacing() then uses the font's own
    // spacing. With one set, it is a factor: 32 px at 1.1 gives 35.2 px, 14 px at 1.4 gives 19.6
    // px.
    auto make = [&base](int size, int weight, const QColor &color, std::optional<qreal> lineHeight = {}) {
        return NuvoTextStyle::make(base, size, weight, color, lineHeight);
    };

    auto &t = theme.m_text;
    // The enumerator's value is the index. The array has ten slots for ten roles, so a new role
    // needs a larger array and a line here.
    t[size_t(NuvoTextRole::DisplayLarge)] = make(32, 700, c.text, 1.1);
    t[size_t(NuvoTextRole::HeadlineMedium)] = make(28, 800, c.text);
    t[size_t(NuvoTextRole::TitleLarge)] = make(18, 600, c.text);
    t[size_t(NuvoTextRole::TitleMedium)] = make(17, 600, c.text);
    t[size_t(NuvoTextRole::BodyLarge)] = make(16, 500, c.text);
    t[size_t(NuvoTextRole::BodyMedium)] = make(14, 400, c.text, 1.4);
    t[size_t(NuvoTextRole::BodySmall)] = make(13, 400, c.muted, 1.4);
    t[size_t(NuvoTextRole::LabelLarge)] = make(17, 600, c.onAccent);
    t[size_t(NuvoTextRole::LabelMedium)] = make(14, 500, c.accent);
    t[size_t(NuvoTextRole::LabelSmall)] = make(11, 500, c.muted);

    NuvoComponentTextStyles &ct = theme.m_componentText;
    ct.appBarTitle = make(18, 700, c.text);
    ct.navigationLabel = make(12, 500, c.muted);
    ct.bottomNavigationLabel = make(11, 500, c.muted);
    ct.bottomNavigationLabelSelected = make(11, 700, c.accent);
    ct.fieldHint = make(16, 500, c.hint);
    ct.filledButton = make(17, 600, c.onAccent);
    ct.outlinedButton = make(17, 600, c.text);
    ct.textButton = make(14, 500, c.accent);
    return theme;
}

NuvoButtonSizing NuvoTheme::followButtonSizing(qreal minWidth, qreal horizontalDensity)
{
    NuvoButtonSizing sizing;
    sizing.minWidth = minWidth;
    sizing.horizontalDensity = horizontalDensity;
    return sizing;
}

const NuvoTextStyle &NuvoTheme::text(NuvoTextRole role) const &
{
    return m_text[size_t(role)];
}

QPalette NuvoTheme::palette() const
{
    const NuvoColorTokens &c = m_colors;
    QPalette palette;
    palette.setColor(QPalette::Window, c.background);
    palette.setColor(QPalette::WindowText, c.text);
    palette.setColor(QPalette::Base, c.surface);
    palette.setColor(QPalette::AlternateBase, c.background);
    palette.setColor(QPalette::Text, c.text);
    palette.setColor(QPalette::Button, c.surface);
    palette.setColor(QPalette::ButtonText, c.text);
    palette.setColor(QPalette::BrightText, c.onAccent);
    palette.setColor(QPalette::Highlight, c.accent);
    palette.setColor(QPalette::HighlightedText, c.onAccent);
    palette.setColor(QPalette::Link, c.accent);
    palette.setColor(QPalette::LinkVisited, c.accent);
    palette.setColor(QPalette::PlaceholderText, c.hint);
    // Tooltips are inverted: the text colour is their background and the surface colour their
    // text.
    palette.setColor(QPalette::ToolTipBase, c.text);
    palette.setColor(QPalette::ToolTipText, c.surface);
    palette.setColor(QPalette::Light, c.surface);
    palette.setColor(QPalette::Midlight, c.outline);
    palette.setColor(QPalette::Mid, c.outline);
    palette.setColor(QPalette::Dark, c.muted);
    palette.setColor(QPalette::Shadow, c.dialogShadow);
    // setColor without a group writes the active, inactive and disabled groups alike, so these
    // disabled colours must come after the calls above or they would be overwritten.
    for (QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        palette.setColor(QPalette::Disabled, role, c.mutedDisabled);
    return palette;
}

QString NuvoTheme::styleSheet() const
{
    return buildNuvoStyleSheet(*this);
}

void NuvoTheme::apply(QApplication &app) const
{
    // First: a new application style puts the palette back to the style's own.
    if (!dynamic_cast<const NuvoStyle *>(app.style()))
        app.setStyle(new NuvoStyle);
    app.setPalette(palette());
    app.setStyleSheet(styleSheet());
}

void NuvoTheme::apply(QWidget *root) const
{
    if (!root)
        return;
    root->setPalette(palette());
    root->setAutoFillBackground(true);
    // Under the application's own theme the same sheet again would have every widget below match each rule twice
    // and keep both sets of results: the root takes the sheet only where the application does not carry it.
    const QString sheet = styleSheet();
    // Null when there is no application object or it is not a QApplication; the root then carries
    // the sheet itself.
    const auto *app = qobject_cast<const QApplication *>(QCoreApplication::instance());
    if (!app || app->styleSheet() != sheet)
        root->setStyleSheet(sheet);
}

void NuvoTheme::setButtonKind(QAbstractButton *button, NuvoButtonKind kind)
{
    if (!button)
        return;
    button->setProperty(kButtonKindProperty, QString::fromLatin1(buttonKindName(kind)));
    if (kind != NuvoButtonKind::Text)
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    repolish(button);
}

void NuvoTheme::setSurfaceKind(QWidget *widget, NuvoSurfaceKind kind)
{
    if (!widget)
        return;
    widget->setProperty(kSurfaceKindProperty, QString::fromLatin1(surfaceKindName(kind)));
    // Plain QWidget subclasses paint a style sheet background only with this attribute.
    widget->setAttribute(Qt::WA_StyledBackground, true);
    repolish(widget);
}
