#pragma once

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QToolButton>
#include <QVariant>

#include <QMenu>

// The standard popup menu button with the kit's look: a white card, radius 12, clear outside its corners, a 1-px
// divider between entries, as wide as its longest label at least. The menu opens with popup() (never exec(): no nested event loop); the choice arrives through
// selected().
class NuvoPopupMenuButton final : public QToolButton {
    Q_OBJECT

public:
    struct Entry {
        QVariant value;
        QString label;
        QIcon icon;
        bool enabled = true;
    };

    explicit NuvoPopupMenuButton(QWidget *parent = nullptr);

    // Called each time the menu opens, like a build of its entries.
    void setItemBuilder(std::function<QList<Entry>()> builder);
    // Where the menu opens, from the button's bottom-left corner.
    void setMenuOffset(QPoint offset) { m_offset = offset; }
    void setMenuMinimumWidth(int width) { m_minWidth = width; }
    void setMenuMaximumWidth(int width) { m_maxWidth = width; }
    // The open menu, or null.
    [[nodiscard]] QMenu *menu() const { return m_menu; }
    void openMenu();

    [[nodiscard]] static QString menuStyleSheet();

Q_SIGNALS:
    void selected(const QVariant &value);

private:
    std::function<QList<Entry>()> m_builder;
    QPoint m_offset;
    int m_minWidth = 0;
    int m_maxWidth = QWIDGETSIZE_MAX;
    QPointer<QMenu> m_menu;
};
