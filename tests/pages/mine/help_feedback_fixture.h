#pragma once

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "platform/clipboard/clipboard_gate.h"
#include "platform/media/image_picker_provider.h"
#include "platform/media/scripted_image_picker.h"
#include "platform/session/session_providers.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "providers/provider_container.h"
#include "stores/onboarding/intro_guide_providers.h"
#include "support/run_task.h"
#include "viewmodels/mine/help_feedback_providers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// What the help and feedback screen and its holder are tested against: the loopback API, a scripted image
// picker, in-memory preferences for the drafts and a clipboard the legal gate lets through.
namespace helpfeedbacktest {

inline const QString kFeedbackPath = QStringLiteral("/api/v1/feedback");
inline const QString kFeedbackUploadPath = QStringLiteral("/api/v1/media/images");
inline const QString kModerationCapabilitiesPath = QStringLiteral("/api/v1/me/moderation-capabilities");
inline const QString kFeedbackDescription = QStringLiteral("消息列表偶尔不刷新，需要重新进入");

inline PickedImageFile feedbackShot(const QString &name, qsizetype size = 16)
{
    PickedImageFile file;
    file.path = QStringLiteral("C:\\shots\\") + name;
    file.name = name;
    file.bytes = QByteArray(size, 'x');
    return file;
}

class HelpFeedbackFixture : public ::testing::Test {
protected:
    void SetUp() override { ClipboardGate::setConsentTest([] { return true; }); }
    void TearDown() override { ClipboardGate::setConsentTest({}); }

    void signIn(const QString &userId = QStringLiteral("77"))
    {
        container.read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a") + userId, QStringLiteral("entry_home"), QStringLiteral("r"),
                { .persist = false, .startsNewAuthentication = true, .userId = userId });
        testsupport::drainEvents();
    }

    [[nodiscard]] QList<testsupport::RecordedRequest> sent(const QString &path) const
    {
        QList<testsupport::RecordedRequest> out;
        for (const testsupport::RecordedRequest &request : net.server.requests())
            if (request.path == path)
                out << request;
        return out;
    }
    // The screen's own reads (the moderation entry) may go out; nothing may be sent.
    [[nodiscard]] bool nothingSent() const
    {
        for (const testsupport::RecordedRequest &request : net.server.requests())
            if (request.method == QStringLiteral("POST"))
                return false;
        return true;
    }

    testsupport::NetworkClientFixture net;
    std::shared_ptr<ScriptedImagePicker> picker = std::make_shared<ScriptedImagePicker>();
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    // A visitor who completed the intro guide: signed out, the router opens the sign-in page.
    ProviderContainer container { {
        initialIntroGuideVersionProvider.overrideWithValue(1),
        networkClientProvider.overrideWithValue(net.client()),
        imagePickerProvider.overrideWithValue(std::static_pointer_cast<ImagePicker>(picker)),
        feedbackDraftPreferencesProvider.overrideWithValue(
            std::function<std::shared_ptr<PreferencesStore>()>([this] { return preferences; })),
    } };
};

} // namespace helpfeedbacktest
