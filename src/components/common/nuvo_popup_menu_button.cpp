/*
 * Opens a styled menu below the button from entries built afresh each time, and reports the chosen
 * entry's value through selected(). A click leads to openMenu(), which can also be called
 * directly. m_menu is a QPointer, so it turns null by itself when a closed menu is deleted.
 */
#include "components/common/nuvo_popup_menu_button.h"

#include "components/common/nuvo_menu_style.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_menu_window.h"

#include <QGraphicsDropShadowEffect>
#include <QMenu>

#include <algorithm>

NuvoPopupMenuButton::NuvoPopupMenuButton(QWidget *parent)
    : QToolButton(parent)
{
    setObjectName(QStringLiteral("nuvo-popup-menu-button"));
    setAutoRaise(true);
    connect(this, &QToolButton::clicked, this, &NuvoPopupMenuButton::openMenu);
}

void NuvoPopupMenuButton::setItemBuilder(std::function<QList<Entry>()> builder)
{
    m_builder = std::move(builder);
}

QString NuvoPopupMenuButton::menuStyleSheet()
{
    const NuvoMenuStyle &style = NuvoMenuStyle::standard();
    return QStringLiteral("QMenu { background-color: %1; border: none; border-radius: %2px; padding: 0; }"
                          " QMenu::item { color: %3; padding: 12px %4px; }"
                          " QMenu::item:selected { background-color: %5; }"
                          " QMenu::separator { height: %6px; background: %7; margin: 0; }")
        .arg(nuvoCssColor(style.surface))
        .arg(style.cornerRadius)
        .arg(nuvoCssColor(style.foreground))
        .arg(style.rowHorizontalPadding)
        .arg(nuvoCssColor(style.hover))
        .arg(style.dividerHeight)
        .arg(nuvoCssColor(style.divider));
}

void NuvoPopupMenuButton::openMenu()
{
    // A disabled button emits no click, but a direct call still gets here, hence the check.
    if (!isEnabled() || !m_builder)
        return;
    const QList<Entry> entries = m_builder();
    if (entries.isEmpty())
        return;
    // popup() does not block, so an earlier menu may still exist; it goes before the new one takes
    // its place. Deleting null does nothing.
    delete m_menu.data();
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("nuvo-popup-menu"));
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    nuvoPrepareMenuWindow(m_menu, NuvoMenuStyle::standard().cornerRadius);
    m_menu->setStyleSheet(menuStyleSheet());
    m_menu->setMinimumWidth(m_minWidth);
    m_menu->setMaximumWidth(m_maxWidth);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i > 0)
            m_menu->addSeparator();
        const Entry &entry = entries.at(i);
        QAction *action = m_menu->addAction(entry.icon, entry.label);
        action->setEnabled(entry.enabled);
        // Copied for the lambda, because the entries are gone by the time a choice is made.
        const QVariant value = entry.value;
        connect(action, &QAction::triggered, this, [this, value] { Q_EMIT selected(value); });
    }
    // The caller's width, but never narrower than the longest label: a row's text is never cut.
    m_menu->setMaximumWidth(std::max(m_maxWidth, m_menu->sizeHint().width()));
    // The point is in the button's coordinates until mapped: a height of 32 and an offset of (0,
    // 4) give (0, 36), then the screen position.
    m_menu->popup(mapToGlobal(QPoint(0, height()) + m_offset));
}
