#pragma once

#include "services/legal/membership_purchase_legal_documents.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class MembershipLegalDocumentViewModel;
class NuvoAlertDialog;
class NuvoSecondaryAppBar;
class ProviderContainer;
class QAbstractButton;
class QLabel;
class QVBoxLayout;

// One membership purchase document (terms or privacy policy) as shipped and verified. While the documents are
// not available it says so, with "重新读取" after a failure. The terms page also offers the store's standard
// licence terms, opened in the browser, and says so when that fails.
class MembershipLegalDocumentPage final : public QWidget {
    Q_OBJECT

public:
    MembershipLegalDocumentPage(ProviderContainer &container, MembershipPurchaseLegalType document, QWidget *parent = nullptr);
    ~MembershipLegalDocumentPage() override;

    // Shows the page full-screen over the context's window and completes when it is closed.
    static QCoro::Task<void> show(ProviderContainer &container, QWidget *context,
        MembershipPurchaseLegalType document = MembershipPurchaseLegalType::terms);

    [[nodiscard]] NuvoSecondaryAppBar *appBar() const { return m_appBar; }
    [[nodiscard]] QLabel *notice() const { return m_notice; }
    [[nodiscard]] QAbstractButton *retryButton() const { return m_retry; }
    [[nodiscard]] QAbstractButton *eulaButton() const { return m_eula; }
    [[nodiscard]] QWidget *documentView() const { return m_document; }
    // The dialog shown after a link failed to open, while it is open.
    [[nodiscard]] NuvoAlertDialog *linkFailureDialog() const;

private:
    void render();
    void openEula();

    std::unique_ptr<MembershipLegalDocumentViewModel> m_viewModel;
    NuvoSecondaryAppBar *m_appBar = nullptr;
    QVBoxLayout *m_body = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_document = nullptr;
    QLabel *m_notice = nullptr;
    QAbstractButton *m_retry = nullptr;
    QAbstractButton *m_eula = nullptr;
};
