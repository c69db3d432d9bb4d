#include "constants/theme/nuvo_menu_window.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPainterPath>
#include <QRegion>

namespace {

constexpr const char *kPreparedProperty = "nuvoMenuWindow";

// Keeps the menu's window cut to its rounded rect as it is sized.
class NuvoMenuWindowMask final : public QObject {
public:
    NuvoMenuWindowMask(int radius, QObject *parent)
        : QObject(parent)
        , m_radius(radius)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            auto *widget = static_cast<QWidget *>(watched);
            QPainterPath path;
            path.addRoundedRect(QRectF(widget->rect()), m_radius, m_radius);
            widget->setMask(QRegion(path.toFillPolygon().toPolygon()));
        }
        return false;
    }

private:
    int m_radius;
};

} // namespace

void nuvoPrepareMenuWindow(QMenu *menu, int radius)
{
    if (!menu || menu->property(kPreparedProperty).toBool())
        return;
    menu->setProperty(kPreparedProperty, true);
    // Both are read when the window is made: afterwards they would need a new window.
    if (!menu->testAttribute(Qt::WA_WState_Created)) {
        menu->overrideWindowFlags(menu->windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
        menu->setAttribute(Qt::WA_TranslucentBackground);
    }
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        menu->installEventFilter(new NuvoMenuWindowMask(radius, menu));
}
