#pragma once

#include "viewmodels/legal/privacy_consent_presentation.h"
#include "viewmodels/legal/remote_legal_update_view_model.h"

#include <QWidget>

#include <functional>
#include <memory>

class PrivacyConsentContent;
class RemoteLegalState;
class RemoteLegalUpdate;

// What the update page shows of one remote legal update, and where its documents' verified texts come from
// (the remote legal state keeps them; nothing is fetched).
struct RemoteLegalUpdateContent final {
    QString scope;
    bool requiresConsent = true;
    QString slot;
    PrivacyConsentPresentation presentation;
    std::function<QString(const QString &assetPath)> document;
};

// Asks the user about one remote legal update with the consent content: accept and decline for a consent,
// only "我知道了" for a notice. A blocking ("bootstrap") update cannot be left by back navigation and keeps
// showing after a decline; every other successful choice calls onDone.
class RemoteLegalUpdatePage final : public QWidget {
    Q_OBJECT

public:
    static constexpr const char *kDeclinedText = "您尚未同意本次基础服务协议更新。您可以继续阅读，或同意后继续。";

    RemoteLegalUpdatePage(RemoteLegalUpdateContent content, std::unique_ptr<RemoteLegalUpdateViewModel> viewModel,
        QWidget *parent = nullptr);
    ~RemoteLegalUpdatePage() override;

    // The page of one update of the remote legal state: its texts are the ones the state verified and keeps.
    [[nodiscard]] static RemoteLegalUpdatePage *forUpdate(
        std::shared_ptr<RemoteLegalState> state, const RemoteLegalUpdate &update, std::function<void()> onDone);

    [[nodiscard]] PrivacyConsentContent *content() const { return m_content; }
    [[nodiscard]] RemoteLegalUpdateViewModel &viewModel() const { return *m_viewModel; }

    // Pushes the document of that title on the page's stack.
    void openDocument(const QString &title);

private:
    void render(const RemoteLegalUpdatePageState &state);

    RemoteLegalUpdateContent m_update;
    std::unique_ptr<RemoteLegalUpdateViewModel> m_viewModel;
    PrivacyConsentContent *m_content = nullptr;
};
