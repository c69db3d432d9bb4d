#pragma once

#include "e2e/app_journey_test.h"
#include "platform/http/trusted_certificates.h"
#include "support/local_platform_process.h"
#include "utils/json_read.h"

#include <QDir>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QSize>
#include <QUuid>
#include <QWidget>

#include <chrono>
#include <functional>

namespace e2e {

// The documented accounts of the local platform's sample world.
inline const QString kFirstPhone = QStringLiteral("13800000001");
inline const QString kSecondPhone = QStringLiteral("13800000002");
inline const QString kSamplePassword = QStringLiteral("marovane123");

// The sizes a journey's screenshots are taken at unless it names its own: the phone's and a wide desktop window.
inline const QList<QSize> kJourneyShotSizes { QSize(440, 844), QSize(1440, 900) };

// How a journey's screenshot is taken (PlatformJourneyTest::screenshot).
struct JourneyShot {
    // Runs at each size once the widget settled there, before the picture is taken (a list scrolled to its end).
    std::function<void()> arrange;
    // The sizes to take it at, the journey's shotSizes when empty; an empty size stands for the size it has.
    QList<QSize> sizes;
    // What is taken: the app's window unless given.
    QWidget *widget = nullptr;
    // Names the files "<name>-<width>x<height>.png" rather than "<name>-<width>.png".
    bool heightInName = false;
};

// The real app against the local platform of this build, started as a process of its own for the test on a fresh
// copy of the sample world: every request and chat message goes to a server that keeps state.
class PlatformJourneyTest : public AppJourneyDriver {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(directory.isValid());
        ASSERT_TRUE(platform.start()) << platform.error().toStdString();
        TrustedCertificates::install(testsupport::LocalPlatformProcess::certificatePem());
        AppConfig::overrideCurrent(platformConfig());
    }

    [[nodiscard]] AppConfig platformConfig() const
    {
        AppConfig config;
        config.apiOrigin = platform.origin();
        config.webOrigin = platform.origin();
        config.environment = QStringLiteral("prod");
        config.channel = QStringLiteral("prod");
        config.version = QStringLiteral("1.0.0");
        config.platform = QStringLiteral("windows");
        config.networkTimeout = 15000;
        config.imEndpoint = platform.chatEndpoint();
        return config;
    }

    // The envelope the platform answers a JSON request with (null when none came), sent as another device of the
    // token's account would send it; lastStatus holds the answer's HTTP status. Each request carries a new
    // "Idempotency-Key" unless the headers give one.
    Json platformRequest(const QByteArray &method, const QString &path, const Json &body = nullptr,
        const QString &token = {}, const QList<QPair<QByteArray, QByteArray>> &headers = {})
    {
        QNetworkRequest request(QUrl(platform.origin() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        request.setRawHeader("Idempotency-Key", QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8());
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        QNetworkReply *reply = network.sendCustomRequest(
            request, method, body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()));
        testsupport::runUntil([reply] { return reply->isFinished(); }, kStep);
        lastStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const Json envelope = Json::parse(reply->readAll().toStdString(), nullptr, false);
        reply->deleteLater();
        return envelope.is_discarded() ? Json() : envelope;
    }

    // An access token of the account with this phone, signed in by password over REST.
    QString signedInToken(const QString &phone)
    {
        const Json signedIn = platformRequest("POST", QStringLiteral("/api/v1/auth/sessions"),
            Json { { "auth_request_id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() },
                { "login_type", "password" }, { "phone_country_code", "+86" }, { "phone", phone.toStdString() },
                { "password", kSamplePassword.toStdString() } });
        const QString token = JsonRead::lenientString(JsonRead::lenientObject(signedIn, "data"), "access_token");
        EXPECT_FALSE(token.isEmpty()) << signedIn.dump();
        return token;
    }

    // When the run asks for screenshots (MAROVANE_SHOTS_DIR names their folder): the widget at each size, every
    // request answered before each grab, then back at the size it had.
    void screenshot(const QString &name, const JourneyShot &shot = {})
    {
        using namespace std::chrono_literals;
        const QString folder = qEnvironmentVariable("MAROVANE_SHOTS_DIR");
        QWidget *widget = shot.widget ? shot.widget : window.get();
        if (folder.isEmpty() || !widget)
            return;
        QDir().mkpath(folder);
        const QSize had = widget->size();
        for (QSize size : shot.sizes.isEmpty() ? shotSizes : shot.sizes) {
            if (size.isEmpty())
                size = had;
            widget->resize(size);
            testsupport::runUntilSettled(20s);
            if (beforeEachShot)
                beforeEachShot(size);
            if (shot.arrange) {
                shot.arrange();
                testsupport::runUntilSettled(20s);
            }
            const QString suffix = shot.heightInName ? QStringLiteral("%1x%2").arg(size.width()).arg(size.height())
                                                     : QString::number(size.width());
            widget->grab().save(QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(name, suffix)));
        }
        widget->resize(had);
        testsupport::runUntilSettled(20s);
    }

    testsupport::LocalPlatformProcess platform;
    QNetworkAccessManager network;
    int lastStatus = 0;
    // The sizes screenshot() takes unless a shot names its own.
    QList<QSize> shotSizes = kJourneyShotSizes;
    // Runs at each size of every screenshot, given the size, before the shot's own arrangement (a page that slides
    // in, in place). A page may keep the window wider than a size asks: the picture is then as wide as it lets it be.
    std::function<void(QSize)> beforeEachShot;
};

} // namespace e2e
