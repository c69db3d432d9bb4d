#pragma once

#include "pages/legal/legal_document_text_loader.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class AsyncBody;
class NuvoSecondaryAppBar;

// A shipped legal document opened from the consent gate: the secondary app bar with the document's title,
// then the verified text, loaded once when the page is built.
class PrivacyLocalDocumentPage final : public QWidget {
    Q_OBJECT

public:
    static constexpr const char *kLoadFailedText = "协议加载失败，请返回后重试";
    static constexpr const char *kDocumentKey = "privacy-local-document";

    PrivacyLocalDocumentPage(const QString &title, const QString &assetPath, LegalAssetTextLoader loader,
        QWidget *parent = nullptr);

    [[nodiscard]] NuvoSecondaryAppBar *appBar() const { return m_appBar; }
    // The view shown in the body now: the spinner, the failure notice or the document.
    [[nodiscard]] QWidget *bodyView() const;

private:
    QCoro::Task<void> load(QString assetPath, LegalAssetTextLoader loader);

    NuvoSecondaryAppBar *m_appBar = nullptr;
    AsyncBody *m_body = nullptr;
};
