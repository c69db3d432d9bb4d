/*
 * Draws a rounded, outlined box in paintEvent and leaves the text to a child label that a layout
 * keeps inset and centred over it.
 */
#include "pages/home/home_empty_section.h"

#include "components/common/nuvo_label.h"
#include "constants/theme/nuvo_theme.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

HomeEmptySection::HomeEmptySection(const QString &text, int height, QWidget *parent)
    : QWidget(parent)
{
    const NuvoTheme theme = NuvoTheme::light();
    if (height > 0)
        setFixedHeight(height);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    m_label = new NuvoLabel(text, this);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colors().muted.name()));
    layout->addWidget(m_label);
}

QString HomeEmptySection::text() const
{
    return m_label->text();
}

void HomeEmptySection::paintEvent(QPaintEvent *)
{
    const NuvoTheme theme = NuvoTheme::light();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset keeps the whole 1 px outline inside the widget. On the bare edge, half
    // of its width would be clipped.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    painter.fillPath(path, theme.colors().surface);
    painter.setPen(QPen(theme.colors().outline, 1));
    painter.drawPath(path);
}
