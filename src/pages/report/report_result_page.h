/*
 * Declares a page that presents the loading, failed or loaded state of a single report through the
 * shared moderation scaffold.
 */
#pragma once

#include "components/community/moderation_record_scaffold.h"

#include <QPointer>

#include <memory>

class PageNavigation;
class ReportResultViewModel;
template<class T> class AsyncValue;
struct ReportRecord;

// "/mine/reports/:report_id": one report with its status, reason, times and the platform's explanation.
class ReportResultPage final : public ModerationRecordScaffold {
    Q_OBJECT

public:
    ReportResultPage(std::unique_ptr<ReportResultViewModel> viewModel, PageNavigation *navigation, QWidget *parent = nullptr);
    // Defined in the .cpp, where the view model is a complete type, as the unique_ptr needs for
    // deleting it.
    ~ReportResultPage() override;

    [[nodiscard]] ReportResultViewModel *viewModel() const { return m_viewModel.get(); }

private:
    void render(const AsyncValue<ReportRecord> &value);
    void reload();

    std::unique_ptr<ReportResultViewModel> m_viewModel;
};
