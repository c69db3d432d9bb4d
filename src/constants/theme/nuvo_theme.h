#pragma once

#include "constants/theme/nuvo_button_sizing.h"
#include "constants/theme/nuvo_color_tokens.h"
#include "constants/theme/nuvo_text_style.h"

#include <QPalette>
#include <QString>

#include <array>

class QAbstractButton;
class QApplication;
class QWidget;

// The looks the application style sheet gives a QPushButton marked with NuvoTheme::setButtonKind.
enum class NuvoButtonKind {
    Filled, // full width, 52 high, accent, radius 24
    Outlined, // full width, 52 high, outline border, radius 24
    Text, // accent text, no box
    CompactFilled, // a small accent pill beside other content (a coupon's redeem), fully rounded
};

// Containers the style sheet styles by role; their QToolButton children are the items.
enum class NuvoSurfaceKind {
    AppBar, // white bar, text-coloured foreground
    NavigationBar, // checkable items, labels 12 px
    BottomNavigation, // white, checkable items, labels 11 px, bold when checked
    Divider, // a QFrame drawn as a 1 px line in the outline colour
};

// Metrics of the component styles, in logical pixels.
struct NuvoThemeMetrics final {
    int buttonMinHeight = 52;
    int buttonRadius = 24;
    int buttonHorizontalPadding = 24;
    int textButtonHorizontalPadding = 12;
    int textButtonVerticalPadding = 8;
    int compactButtonHeight = 32; // its radius is half of it: a pill
    int compactButtonHorizontalPadding = 16;
    int fieldHorizontalPadding = 2;
    int fieldVerticalPadding = 16;
    qreal fieldUnderline = 1.0;
    qreal fieldFocusedUnderline = 1.4;
    int fieldUnderlineRadius = 4;
    int dividerThickness = 1;
    int navigationIconSize = 24;
    // Popup menus: a white card with rounded corners and rows that fit their labels.
    int menuRadius = 12;
    int menuItemVerticalPadding = 12;
    int menuItemHorizontalPadding = 12;
    // Size of a newly opened client window (a phone-shaped column on the desktop).
    int windowWidth = 390;
    int windowHeight = 844;
    // Spacing between the brand marks of a start-up screen.
    int brandSpacing = 16;
};

// Text styles of single components, beside the general text roles.
struct NuvoComponentTextStyles final {
    NuvoTextStyle appBarTitle; // 18 px bold title of a primary app bar
    NuvoTextStyle navigationLabel; // navigation bar item labels
    NuvoTextStyle bottomNavigationLabel; // unselected bottom navigation item label
    NuvoTextStyle bottomNavigationLabelSelected; // selected bottom navigation item label
    NuvoTextStyle fieldHint; // placeholder of text fields
    NuvoTextStyle filledButton; // filled button label
    NuvoTextStyle outlinedButton; // outlined button label
    NuvoTextStyle textButton; // text button label
};

// The one light theme: colours, text roles and component styles, applied as a palette plus one style sheet.
// It is the only place that knows the theme's colours, fonts, radii and spacing; fonts keep the platform's
// default family.
class NuvoTheme final {
public:
    static constexpr const char *kButtonKindProperty = "nuvoButton";
    static constexpr const char *kSurfaceKindProperty = "nuvoSurface";

    // Built anew on each call from the application's current default font.
    [[nodiscard]] static NuvoTheme light();
    [[nodiscard]] static NuvoButtonSizing followButtonSizing(qreal minWidth = 0, qreal horizontalDensity = 0);

    // The accessors hand out references into the theme, so they are refused on a temporary theme: keep the
    // theme in a variable first (const NuvoTheme theme = NuvoTheme::light();).
    [[nodiscard]] const NuvoColorTokens &colors() const & { return m_colors; }
    const NuvoColorTokens &colors() const && = delete;
    [[nodiscard]] const NuvoTextStyle &text(NuvoTextRole role) const &;
    const NuvoTextStyle &text(NuvoTextRole role) const && = delete;
    [[nodiscard]] const NuvoComponentTextStyles &componentText() const & { return m_componentText; }
    const NuvoComponentTextStyles &componentText() const && = delete;
    [[nodiscard]] const NuvoThemeMetrics &metrics() const & { return m_metrics; }
    const NuvoThemeMetrics &metrics() const && = delete;
    [[nodiscard]] QPalette palette() const;
    [[nodiscard]] QString styleSheet() const;

    void apply(QApplication &app) const;
    // For windows shown before (or apart from) the application-wide theme, such as the start-up gates.
    void apply(QWidget *root) const;

    // Marks a button for the style sheet; filled and outlined buttons also take the full width.
    static void setButtonKind(QAbstractButton *button, NuvoButtonKind kind);
    static void setSurfaceKind(QWidget *widget, NuvoSurfaceKind kind);

private:
    NuvoTheme() = default;

    NuvoColorTokens m_colors;
    std::array<NuvoTextStyle, 10> m_text;
    NuvoComponentTextStyles m_componentText;
    NuvoThemeMetrics m_metrics;
};
