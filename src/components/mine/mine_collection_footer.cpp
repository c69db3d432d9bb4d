/*
 * Shows one of three widgets in a centred row, chosen by setMode(): the spinner, the button or the
 * end label. A click is only passed on as loadMoreRequested(); the mode stays as it is until the
 * owner calls setMode().
 */
#include "components/mine/mine_collection_footer.h"

#include "components/common/nuvo_label.h"
#include "components/common/nuvo_spinner.h"
#include "components/mine/mine_collection_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

MineCollectionFooter::MineCollectionFooter(QWidget *parent)
    : QWidget(parent)
{
    const MineCollectionStyle &s = MineCollectionStyle::standard();
    setObjectName(QStringLiteral("collection-footer"));
    setFixedHeight(s.footerHeight);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_spinner = new NuvoSpinner(s.pillHeight, 2, s.accent, this);
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("collection-load-more"));
    m_button->setFlat(true);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; }").arg(s.accent.name()));
    m_end = new NuvoLabel(QStringLiteral("没有更多了"), this);
    m_end->setStyleSheet(s.statusText.styleSheet());
    layout->addStretch(1);
    layout->addWidget(m_spinner);
    layout->addWidget(m_button);
    layout->addWidget(m_end);
    layout->addStretch(1);
    connect(m_button, &QPushButton::clicked, this, &MineCollectionFooter::loadMoreRequested);
    // Has to come after all three widgets exist, since it dereferences each of them; it also hides
    // the two that don't belong to the first mode.
    setMode(Mode::LoadMore);
}

void MineCollectionFooter::setMode(Mode mode)
{
    m_mode = mode;
    m_spinner->setVisible(mode == Mode::Loading);
    // One button serves both modes, so a retry after a failure emits the same signal as a normal
    // load.
    m_button->setVisible(mode == Mode::LoadMore || mode == Mode::Failed);
    m_button->setText(mode == Mode::Failed ? QStringLiteral("加载更多失败，点击重试") : QStringLiteral("加载更多"));
    m_end->setVisible(mode == Mode::NoMore);
}
