#pragma once

#include "pages/legal/historical_legal_document_page.h"
#include "providers/async_value.h"
#include "providers/provider_subscription.h"
#include "utils/json.h"

#include <QString>
#include <QWidget>

class AsyncBody;
class NuvoSecondaryAppBar;
class ProviderContainer;

// The signed-in account's consent records, one server page per history page: the newest for the empty
// cursor, older ones on pages stacked on top ("更早的记录"), never merged. Signed out it requests nothing.
class LegalHistoryPage final : public QWidget {
    Q_OBJECT

public:
    static constexpr const char *kTitle = "协议同意记录";
    static constexpr const char *kSignedOutText = "登录后可查看当前账号的记录";
    static constexpr const char *kLoadingText = "正在读取记录";
    static constexpr const char *kFailedText = "记录读取失败，请稍后重试";
    static constexpr const char *kEmptyText = "暂无协议同意记录";
    static constexpr const char *kOlderLabel = "更早的记录";

    // The container must outlive the page. The loader is handed to the historical document pages.
    LegalHistoryPage(ProviderContainer &container, QString cursor,
        HistoricalLegalDocumentPage::Loader documentLoader = {}, QWidget *parent = nullptr);
    ~LegalHistoryPage() override;

    [[nodiscard]] const QString &cursor() const { return m_cursor; }
    [[nodiscard]] NuvoSecondaryAppBar *appBar() const { return m_appBar; }
    [[nodiscard]] QWidget *bodyView() const;

Q_SIGNALS:
    // The page pushed for the next older records, or a historical document.
    void pagePushed(QWidget *page);

private:
    void onSession(bool authenticated);
    void render(const AsyncValue<Json> &value);
    QWidget *buildList(const Json &page);
    void push(QWidget *page);

    ProviderContainer &m_container;
    QString m_cursor;
    HistoricalLegalDocumentPage::Loader m_documentLoader;
    ProviderSubscription m_history;
    bool m_authenticated = false;
    bool m_sessionSeen = false;
    NuvoSecondaryAppBar *m_appBar = nullptr;
    AsyncBody *m_body = nullptr;
};
