/*
 * Gives pages that show a single record their loading, error and content states. A retry press
 * goes out as retryRequested, and the owner reports progress through showLoading, then showRecord
 * or showError.
 */
#include "components/community/moderation_record_scaffold.h"

#include "components/common/async_body.h"
#include "components/common/async_body_notice.h"

ModerationRecordScaffold::ModerationRecordScaffold(const QString &title, const QString &errorName, QWidget *parent)
    : NuvoScreenFrame(NuvoScreenFrameOptions { .title = title }, parent)
{
    AsyncBody::Options options;
    options.retryLabel = QStringLiteral("重试");
    m_body = asyncBody(options);
    m_body->messageView()->setObjectName(errorName);
    connect(m_body, &AsyncBody::retryRequested, this, &ModerationRecordScaffold::retryRequested);
}

ModerationRecordScaffold::~ModerationRecordScaffold() = default;

void ModerationRecordScaffold::showLoading(bool keepRecord)
{
    // m_record is a QPointer, so a view destroyed in the meantime counts as no record and the
    // spinner appears.
    if (keepRecord && m_record)
        return;
    m_body->showLoading();
}

void ModerationRecordScaffold::showError(const QString &text)
{
    m_body->showError(text);
}

void ModerationRecordScaffold::showRecord(QWidget *view)
{
    m_record = view;
    m_body->showContent(view);
}
