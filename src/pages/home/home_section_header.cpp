/*
 * Puts a stretched title and a text button in one row and passes the button's clicks on as
 * actionRequested, so the owner decides what the action does.
 */
#include "pages/home/home_section_header.h"

#include "components/common/nuvo_label.h"
#include "constants/theme/nuvo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

HomeSectionHeader::HomeSectionHeader(const QString &title, const QString &action, QWidget *parent)
    : QWidget(parent)
{
    const NuvoTheme theme = NuvoTheme::light();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 0, 8, 0);
    m_title = new NuvoLabel(title, this);
    QFont font = theme.text(NuvoTextRole::BodyMedium).font;
    font.setPixelSize(16);
    font.setBold(true);
    m_title->setFont(font);
    // The title takes the spare width, which pushes the action to the right edge.
    layout->addWidget(m_title, 1);
    m_action = new QPushButton(action, this);
    m_action->setObjectName(QStringLiteral("home-section-action"));
    NuvoTheme::setButtonKind(m_action, NuvoButtonKind::Text);
    // Keeps the click area at least 44 px high although the label is smaller.
    m_action->setMinimumHeight(44);
    m_action->setCursor(Qt::PointingHandCursor);
    connect(m_action, &QPushButton::clicked, this, &HomeSectionHeader::actionRequested);
    layout->addWidget(m_action);
}
