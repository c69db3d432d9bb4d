/*
 * Lays the page out over the whole widget and keeps a coloured strip on top of it, outside the
 * layout. place alone positions the strip, so each change of the inset or the size has to end
 * there.
 */
#include "components/common/top_safe_area_background.h"

#include <QVBoxLayout>

TopSafeAreaBackground::TopSafeAreaBackground(const QColor &color, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_box(new QWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_child);
    m_box->setObjectName(QStringLiteral("top-safe-area-background"));
    m_box->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_box->setAutoFillBackground(true);
    QPalette palette = m_box->palette();
    palette.setColor(QPalette::Window, color);
    m_box->setPalette(palette);
    place();
}

void TopSafeAreaBackground::setTopInset(int inset)
{
    // A negative inset counts as 0, which hides the strip.
    m_topInset = std::max(0, inset);
    place();
}

void TopSafeAreaBackground::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void TopSafeAreaBackground::place()
{
    m_box->setVisible(m_topInset > 0);
    m_box->setGeometry(0, 0, width(), m_topInset);
    // A page that becomes a child after the strip was made is stacked above it.
    m_box->raise();
}
