#pragma once

#include "services/legal/membership_legal_link_opener.h"
#include "services/legal/membership_purchase_legal_documents.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class AsyncBody;
class MembershipLegalDocumentState;
class NuvoAlertDialog;
class NuvoSecondaryAppBar;
class ProviderContainer;
class QAbstractButton;

// One membership purchase document (terms or privacy policy) as shipped and verified. While the documents are
// not available it says so, with "重新读取" after a failure. The terms page also offers the store's standard
// licence terms, opened in the browser, and says so when that fails.
class MembershipLegalDocumentPage final : public QWidget {
    Q_OBJECT

public:
    explicit MembershipLegalDocumentPage(
        std::unique_ptr<MembershipLegalDocumentState> viewModel, QWidget *parent = nullptr);
    ~MembershipLegalDocumentPage() override;

    // Shows the page of the document, with its holder, full-screen over the context's window and completes when
    // it is closed.
    static QCoro::Task<void> show(ProviderContainer &container, QWidget *context,
        MembershipPurchaseLegalType document = MembershipPurchaseLegalType::terms);

    [[nodiscard]] NuvoSecondaryAppBar *appBar() const { return m_appBar; }
    // The line shown while the documents are not available ("正在读取协议", or the failure); empty otherwise.
    [[nodiscard]] QString noticeText() const;
    // "重新读取" after a failure; null otherwise.
    [[nodiscard]] QAbstractButton *retryButton() const;
    [[nodiscard]] QAbstractButton *eulaButton() const { return m_eula; }
    [[nodiscard]] QWidget *documentView() const { return m_document; }
    // The dialog shown after a link failed to open, while it is open.
    [[nodiscard]] NuvoAlertDialog *linkFailureDialog() const;

private:
    void render();
    void openEula();

    std::unique_ptr<MembershipLegalDocumentState> m_viewModel;
    NuvoSecondaryAppBar *m_appBar = nullptr;
    AsyncBody *m_body = nullptr;
    QWidget *m_document = nullptr;
    QAbstractButton *m_eula = nullptr;
};

// Opens the membership legal link in the browser; when that fails and the context still lives, shows the dialog
// "链接暂时无法打开" with the link's text and "我知道了", and completes once it is closed.
QCoro::Task<void> openMembershipLegalLink(QWidget *context, ProviderContainer &container, MembershipLegalLink link);
// The dialog of a link that could not be opened, over the context; completes once it is closed.
QCoro::Task<void> showMembershipLegalLinkFailure(QWidget *context, MembershipLegalLink link);
