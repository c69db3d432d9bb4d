#pragma once

#include "models/legal/legal_document_read_scope.h"
#include "models/legal/legal_document_type.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class AsyncBody;
class MineSettingRow;
class NuvoSecondaryAppBar;

// The user agreement or the privacy policy in the version the reader asked for, verified before it is shown,
// with a way to the account's consent records below it. The text is loaded again whenever the page is built.
class LegalDocumentPage final : public QWidget {
    Q_OBJECT

public:
    // The verified text of the document in that version; any failure shows the verification notice.
    using Loader = std::function<QCoro::Task<QString>(LegalDocumentType type, LegalDocumentReadScope scope)>;
    // Builds the consent history page (first page of records).
    using HistoryBuilder = std::function<QWidget *()>;

    static constexpr const char *kLoadingText = "正在读取协议";
    static constexpr const char *kFailedText = "协议校验失败，请重新打开后重试";
    static constexpr const char *kHistoryLabel = "协议同意记录";

    LegalDocumentPage(LegalDocumentType type, LegalDocumentReadScope scope, Loader loader,
        HistoryBuilder historyBuilder, QWidget *parent = nullptr);

    [[nodiscard]] LegalDocumentType type() const { return m_type; }
    [[nodiscard]] LegalDocumentReadScope scope() const { return m_scope; }
    [[nodiscard]] NuvoSecondaryAppBar *appBar() const { return m_appBar; }
    [[nodiscard]] QWidget *bodyView() const;
    [[nodiscard]] MineSettingRow *historyRow() const { return m_historyRow; }

Q_SIGNALS:
    // Back outside a legal page stack: the router pops the page if it can.
    void backRequested();

private:
    QCoro::Task<void> load(Loader loader);
    void openHistory();

    LegalDocumentType m_type;
    LegalDocumentReadScope m_scope;
    HistoryBuilder m_historyBuilder;
    NuvoSecondaryAppBar *m_appBar = nullptr;
    AsyncBody *m_body = nullptr;
    MineSettingRow *m_historyRow = nullptr;
};
