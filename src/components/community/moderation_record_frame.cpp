#include "components/community/moderation_record_frame.h"

#include "components/common/async_body.h"
#include "components/common/async_body_notice.h"
#include "components/common/nuvo_secondary_app_bar.h"

#include <QVBoxLayout>

ModerationRecordFrame::ModerationRecordFrame(const QString &title, const QString &errorName, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new NuvoSecondaryAppBar(title);
    bar->setLeadingTooltip(QStringLiteral("返回"));
    connect(bar, &NuvoSecondaryAppBar::leadingPressed, this, &ModerationRecordFrame::backRequested);
    layout->addWidget(bar);

    AsyncBody::Options options;
    options.retryLabel = QStringLiteral("重试");
    m_body = new AsyncBody(options);
    m_body->messageView()->setObjectName(errorName);
    connect(m_body, &AsyncBody::retryRequested, this, &ModerationRecordFrame::retryRequested);
    layout->addWidget(m_body, 1);
}

ModerationRecordFrame::~ModerationRecordFrame() = default;

void ModerationRecordFrame::showLoading(bool keepRecord)
{
    if (keepRecord && m_record)
        return;
    m_body->showLoading();
}

void ModerationRecordFrame::showError(const QString &text)
{
    m_body->showError(text);
}

void ModerationRecordFrame::showRecord(QWidget *view)
{
    m_record = view;
    m_body->showContent(view);
}
