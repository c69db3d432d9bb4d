/*
 * Supplies the report tests with a signed-in provider container whose network client talks to a
 * loopback server and whose image picker is scripted. Tests derive from the fixture, script routes
 * on the server, act on a view model and read back the recorded requests by path.
 */
#pragma once

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "platform/media/image_picker_provider.h"
#include "platform/media/scripted_image_picker.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <memory>

// The report screen against the loopback API and a scripted picker, signed in as user 77.
namespace reporttest {

inline const QString kReportsPath = QStringLiteral("/api/v1/reports");
inline const QString kEvidenceUploadPath = QStringLiteral("/api/v1/media/images");
inline const QString kCapabilitiesPath = QStringLiteral("/api/v1/me/moderation-capabilities");

// Builds a pick held in memory, filled with 'x', so the content is no real image. The name is cut
// at backslashes alone: "C:\a.png" gives "a.png", while "/a/one.png" stays whole and leaves the
// cutting to the model.
inline PickedImageFile pickedShot(const QString &path, qsizetype size = 16, const QString &declared = {})
{
    PickedImageFile file;
    file.path = path;
    file.name = path.split(QLatin1Char('\\')).last();
    file.mimeType = declared;
    file.bytes = QByteArray(size, 'x');
    return file;
}

class ReportFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        container.read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a77"), QStringLiteral("entry_home"), QStringLiteral("r"),
                { .persist = false, .startsNewAuthentication = true, .userId = QStringLiteral("77") });
        testsupport::drainEvents();
    }

    // Matches the path and ignores the method, keeping the server's order.
    [[nodiscard]] QList<testsupport::RecordedRequest> sent(const QString &path) const
    {
        QList<testsupport::RecordedRequest> out;
        for (const testsupport::RecordedRequest &request : net.server.requests())
            if (request.path == path)
                out << request;
        return out;
    }

    // The order of these members matters: the container's overrides use the client and the picker,
    // so both must be built before it and outlive it.
    testsupport::NetworkClientFixture net;
    std::shared_ptr<ScriptedImagePicker> picker = std::make_shared<ScriptedImagePicker>();
    ProviderContainer container { {
        networkClientProvider.overrideWithValue(net.client()),
        imagePickerProvider.overrideWithValue(std::static_pointer_cast<ImagePicker>(picker)),
    } };
};

} // namespace reporttest
