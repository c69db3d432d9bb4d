/*
 * Presents a single record in a screen frame whose body switches between a spinner, an error text
 * with a retry button, and the record's view. Presses on back and retry leave as signals; nothing
 * here loads data or navigates by itself.
 */
#include "components/community/moderation_record_frame.h"

#include "components/common/async_body.h"
#include "components/common/async_body_notice.h"
#include "components/common/nuvo_secondary_app_bar.h"

ModerationRecordFrame::ModerationRecordFrame(const QString &title, const QString &errorName, QWidget *parent)
    : NuvoScreenFrame(NuvoScreenFrameOptions { .title = title }, parent)
{
    NuvoSecondaryAppBar *bar = appBar();
    bar->setLeadingTooltip(QStringLiteral("返回"));
    connect(bar, &NuvoSecondaryAppBar::leadingPressed, this, &ModerationRecordFrame::backRequested);

    AsyncBody::Options options;
    options.retryLabel = QStringLiteral("重试");
    m_body = asyncBody(options);
    m_body->messageView()->setObjectName(errorName);
    connect(m_body, &AsyncBody::retryRequested, this, &ModerationRecordFrame::retryRequested);
}

ModerationRecordFrame::~ModerationRecordFrame() = default;

void ModerationRecordFrame::showLoading(bool keepRecord)
{
    // Both conditions count: a first load has no record and gets the spinner even with keepRecord
    // true, while keepRecord false replaces a record already shown.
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
