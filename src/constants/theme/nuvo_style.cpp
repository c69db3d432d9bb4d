#include "constants/theme/nuvo_style.h"

#include "constants/theme/nuvo_menu_window.h"
#include "constants/theme/nuvo_theme.h"

#include <QMenu>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>

namespace {

// More than the theme's sheet and palette make; past it the list starts over rather than grow.
constexpr std::size_t kMaxSharedPalettes = 64;

// The option with its palette replaced, as the type it is, for the pictures Fusion keeps in Qt's pixmap cache.
template<class Option, class Draw> bool drawAs(const QStyleOption *option, const QPalette &palette, const Draw &draw)
{
    const auto *typed = qstyleoption_cast<const Option *>(option);
    if (!typed)
        return false;
    Option copy(*typed);
    copy.palette = palette;
    draw(&copy);
    return true;
}

} // namespace

NuvoStyle::NuvoStyle()
    // Fusion draws the floating handle; the platform's own style may not.
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

int NuvoStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget, QStyleHintReturn *returnData) const
{
    if (hint == SH_ScrollBar_Transient)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void NuvoStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    // Menus are polished before their window is made (popup() polishes first), which is when it can still be clear.
    if (auto *menu = qobject_cast<QMenu *>(widget))
        nuvoPrepareMenuWindow(menu, NuvoThemeMetrics().menuRadius);
}

// Fusion keeps the button panels, spin boxes, combo boxes and sliders it paints in Qt's pixmap cache under a name
// that holds the palette's identity. A style sheet gives every widget it styles a palette of its own, so a page
// opened anew painted its buttons under new names every time and the cache filled with copies of one picture (up
// to its limit, every page visit adding more). Painted with one palette per look, a panel is painted once.
QPalette NuvoStyle::sharedPalette(const QPalette &palette) const
{
    const auto found = std::find(m_palettes.cbegin(), m_palettes.cend(), palette);
    if (found != m_palettes.cend())
        return *found;
    if (m_palettes.size() >= kMaxSharedPalettes)
        m_palettes.clear();
    m_palettes.push_back(palette);
    return palette;
}

void NuvoStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    if (element == PE_PanelButtonCommand && option) {
        const QPalette palette = sharedPalette(option->palette);
        const auto draw = [&](const QStyleOption *shared) {
            QProxyStyle::drawPrimitive(element, shared, painter, widget);
        };
        // Fusion reads the button's own fields (default, flat) from a push button's option.
        if (drawAs<QStyleOptionButton>(option, palette, draw) || drawAs<QStyleOptionToolButton>(option, palette, draw)
            || drawAs<QStyleOption>(option, palette, draw))
            return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void NuvoStyle::drawComplexControl(
    ComplexControl control, const QStyleOptionComplex *option, QPainter *painter, const QWidget *widget) const
{
    if (option && (control == CC_SpinBox || control == CC_ComboBox || control == CC_Slider)) {
        const QPalette palette = sharedPalette(option->palette);
        const auto draw = [&](const QStyleOption *shared) {
            QProxyStyle::drawComplexControl(control, static_cast<const QStyleOptionComplex *>(shared), painter, widget);
        };
        if (drawAs<QStyleOptionSpinBox>(option, palette, draw) || drawAs<QStyleOptionComboBox>(option, palette, draw)
            || drawAs<QStyleOptionSlider>(option, palette, draw))
            return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}
