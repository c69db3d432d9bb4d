#pragma once

#include "api/report/report_record.h"
#include "platform/session/session_identity.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class PagedStore;
class ProviderContainer;

struct MyReportsState final {
    // The session identity moved on since the page opened: the page says so and shows nothing else.
    bool sessionChanged = false;

    friend bool operator==(const MyReportsState &, const MyReportsState &) = default;
};

// "我的举报": the user's reports in the server's order, page by page (a repeated id keeps its first place and
// takes its latest content), tied to the session identity the page opened under.
class MyReportsViewModel final : public ScreenStateHolder<MyReportsState> {
    Q_OBJECT

public:
    static inline const QString kLoadFailed = QStringLiteral("举报记录加载失败，请重试");
    static inline const QString kSessionChanged = QStringLiteral("登录状态已变更，请重新进入");
    static inline const QString kEmpty = QStringLiteral("暂无举报记录");

    // The container must outlive the holder.
    explicit MyReportsViewModel(ProviderContainer &container);
    ~MyReportsViewModel() override;

    [[nodiscard]] const std::shared_ptr<PagedStore> &store() const { return m_store; }
    // Loads the first page again.
    [[nodiscard]] QCoro::Task<void> reload();
    // The identity now: another one than the page's turns the page into the notice.
    void sessionIdentityChanged(const SessionIdentity &identity);
    // The text a failed first page shows: the server's message, else the fixed one.
    [[nodiscard]] static QString failureText(const std::exception_ptr &error);
    // "/mine/reports/" and the id.
    [[nodiscard]] static QString resultPath(qint64 reportId);

protected:
    void showActionError(const QString &) override {}

private:
    SessionIdentity m_session;
    std::shared_ptr<PagedStore> m_store;
};

// The reason labels of a report's result, which differ from those offered when filing.
[[nodiscard]] QString reportResultReasonLabel(const QString &code);
