/*
 * Builds one of two vertically centred bodies, chosen once by the constructor's flag: a spinner,
 * or an error text with a retry button whose click is passed on as retryRequested(). It does not
 * switch between them later, so a change of state takes a new widget.
 */
#include "components/mine/profile_loading_state.h"

#include "components/common/nuvo_label.h"
#include "components/common/nuvo_spinner.h"
#include "components/mine/mine_style.h"
#include "constants/theme/nuvo_theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ProfileLoadingState::ProfileLoadingState(bool failed, QWidget *parent)
    : QWidget(parent)
{
    const MineStyle &style = MineStyle::standard();
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    if (!failed) {
        layout->addWidget(new NuvoSpinner(style.account.spinnerSize, style.account.spinnerStroke, style.brand), 0, Qt::AlignHCenter);
    } else {
        auto *text = new NuvoLabel(QStringLiteral("数据加载失败"));
        text->setFont(style.account.body.font);
        layout->addWidget(text, 0, Qt::AlignHCenter);
        layout->addSpacing(style.account.retryGap);
        // Created in the failed case only; while the spinner shows, retryButton() returns null.
        m_retry = new QPushButton(QStringLiteral("重新加载"));
        m_retry->setObjectName(QStringLiteral("profile-loading-retry"));
        NuvoTheme::setButtonKind(m_retry, NuvoButtonKind::Text);
        layout->addWidget(m_retry, 0, Qt::AlignHCenter);
        connect(m_retry, &QPushButton::clicked, this, &ProfileLoadingState::retryRequested);
    }
    layout->addStretch();
}
