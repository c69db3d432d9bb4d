/*
 * Lays out a section heading as a coloured bar, a title and a count in one left-aligned row. The
 * labels themselves hold the state: both getters read the displayed text back, so there is no
 * separate copy to keep in step, and just the count can change after construction.
 */
#include "components/mine/mine_section_label.h"

#include "components/common/nuvo_label.h"
#include "components/mine/mine_collection_style.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

constexpr int kSectionBarWidth = 3;
constexpr int kSectionBarHeight = 14;
constexpr int kSectionGap = 8;

} // namespace

MineSectionLabel::MineSectionLabel(const QString &title, qint64 count, QWidget *parent)
    : QWidget(parent)
{
    const MineCollectionStyle &s = MineCollectionStyle::standard();
    setObjectName(QStringLiteral("mine-section-label"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSectionGap);
    auto *bar = new QWidget(this);
    bar->setFixedSize(kSectionBarWidth, kSectionBarHeight);
    bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 1px;").arg(s.accent.name()));
    row->addWidget(bar);
    m_title = new NuvoLabel(title, this);
    // Plain text makes a title that contains markup appear literally.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setStyleSheet(s.emptyTitle.styleSheet());
    row->addWidget(m_title);
    m_count = new NuvoLabel(this);
    m_count->setStyleSheet(s.statusText.styleSheet());
    row->addWidget(m_count);
    // The stretch takes the spare width, which keeps the three parts together at the left.
    row->addStretch(1);
    // Needs m_count, so it comes after the label is created; the first count is formatted like
    // later ones.
    setCount(count);
}

void MineSectionLabel::setCount(qint64 count)
{
    m_count->setText(QString::number(count));
}

QString MineSectionLabel::title() const
{
    return m_title->text();
}

QString MineSectionLabel::countText() const
{
    return m_count->text();
}
