/*
 * Builds a heading strip that paints its own background and holds one inset, vertically centred
 * label, with its looks taken from SupportPageStyle.
 */
#include "components/mine/support_section_label.h"

#include "components/common/nuvo_label.h"
#include "components/mine/support_page_style.h"
#include "constants/theme/nuvo_css.h"

#include <QHBoxLayout>
#include <QLabel>

SupportSectionLabel::SupportSectionLabel(const QString &text, QWidget *parent)
    : QWidget(parent)
{
    const SupportPageStyle &style = SupportPageStyle::standard();
    // A plain child widget does not fill its background by itself; without this the Window colour
    // set below would not show.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, style.pageBackground);
    setPalette(colours);
    setMinimumHeight(style.sectionLabelMinHeight);
    // Stretches across the page but keeps its hinted height, so spare vertical space goes
    // elsewhere.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(style.sectionLabelInset, 0, style.sectionLabelInset, 0);
    m_label = new NuvoLabel(text, this);
    m_label->setFont(style.sectionLabel.font);
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.sectionLabel.color)));
    row->addWidget(m_label, 1, Qt::AlignLeft | Qt::AlignVCenter);
}

QString SupportSectionLabel::text() const
{
    return m_label->text();
}
