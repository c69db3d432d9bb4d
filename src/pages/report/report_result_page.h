#pragma once

#include "components/community/moderation_record_frame.h"

#include <QPointer>

class AppRouter;
class ProviderContainer;
template<class T> class AsyncValue;
struct ReportRecord;

// "/mine/reports/:report_id": one report with its status, reason, times and the platform's explanation.
class ReportResultPage final : public ModerationRecordFrame {
    Q_OBJECT

public:
    // The container must outlive the page.
    ReportResultPage(ProviderContainer &container, qint64 reportId, QPointer<AppRouter> router, QWidget *parent = nullptr);
    ~ReportResultPage() override;

private:
    void render(const AsyncValue<ReportRecord> &value);
    void reload();

    ProviderContainer &m_container;
    const qint64 m_reportId;
    QPointer<AppRouter> m_router;
};
