/*
 * Checks a journal of one text that lives on the host side and is read, written and cleared
 * through method calls in the binary codec. JournalHost plays that host, recording each decoded
 * method name so that the order of calls can be compared. The tests keep two situations apart: a
 * host without a handler, where a read finds nothing, and a host that answers with an error, which
 * is thrown.
 */
#include "platform/capture/native_group_capture_persistence.h"

#include "platform/channels/local_platform_messenger.h"
#include "platform/channels/platform_channel_error.h"
#include "platform/channels/standard_method_codec.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

// Must match the channel name that NativeGroupCapturePersistence calls, or nothing would reach
// JournalHost.
const QString kChannel = QStringLiteral("com.pelvorix.cobo/screen_capture_control");

// A host that keeps the journal text, or answers `error` to every call when one is set.
struct JournalHost {
    // No value means no journal, and readQueue reports that as null.
    std::optional<QString> text;
    QStringList methods;
    std::optional<QString> error;

    // The handler captures this, so the JournalHost must stay alive and in place for as long as
    // the messenger can call it.
    void install(LocalPlatformMessenger &messenger)
    {
        messenger.setHostHandler(kChannel, [this](QByteArray message) -> QCoro::Task<PlatformMessenger::Reply> {
            const auto call = StandardMethodCodec::decodeMethodCall(message);
            if (!call)
                co_return std::nullopt;
            // Recorded before the error check, so refused calls are listed too.
            methods.append(call->method);
            if (error)
                co_return StandardMethodCodec::encodeErrorEnvelope(*error, QStringLiteral("host failed"));
            if (call->method == QLatin1String("readQueue"))
                co_return StandardMethodCodec::encodeSuccessEnvelope(text ? Json(text->toStdString()) : Json(nullptr));
            if (call->method == QLatin1String("writeQueue"))
                text = QString::fromStdString(call->arguments.at("value").get<std::string>());
            else if (call->method == QLatin1String("clearQueue"))
                text.reset();
            co_return StandardMethodCodec::encodeSuccessEnvelope(nullptr);
        });
    }
};

TEST(NativeGroupCapturePersistenceTest, AHostWithoutAHandlerHasNoJournalAndRefusesWrites)
{
    // A null messenger and one without a handler must behave alike. Reading and clearing have
    // nothing to lose there, but a write throws because its text would otherwise vanish unnoticed.
    for (const bool withMessenger : { true, false }) {
        SCOPED_TRACE(withMessenger);
        NativeGroupCapturePersistence journal(withMessenger ? std::make_shared<LocalPlatformMessenger>() : nullptr);
        EXPECT_EQ(testsupport::runTask(journal.read()), std::nullopt);
        EXPECT_NO_THROW(testsupport::runTask(journal.clear()));
        EXPECT_THROW(testsupport::runTask(journal.write(QStringLiteral("{}"))), PlatformChannelError);
    }
}

TEST(NativeGroupCapturePersistenceTest, KeepsOneTextWithTheHostAndPassesItsErrorsOn)
{
    const auto messenger = std::make_shared<LocalPlatformMessenger>();
    JournalHost host;
    host.install(*messenger);
    NativeGroupCapturePersistence journal(messenger);
    EXPECT_EQ(testsupport::runTask(journal.read()), std::nullopt);
    testsupport::runTask(journal.write(QStringLiteral(R"({"version":1,"account_scope":"用户"})")));
    EXPECT_EQ(testsupport::runTask(journal.read()), QStringLiteral(R"({"version":1,"account_scope":"用户"})"));
    testsupport::runTask(journal.clear());
    EXPECT_EQ(host.text, std::nullopt);
    EXPECT_EQ(host.methods, (QStringList { "readQueue", "writeQueue", "readQueue", "clearQueue" }));

    // Now the handler exists and fails, so read and clear throw too instead of passing the failure
    // off as an empty journal.
    host.error = QStringLiteral("io_error");
    EXPECT_THROW(testsupport::runTask(journal.read()), PlatformChannelError);
    EXPECT_THROW(testsupport::runTask(journal.clear()), PlatformChannelError);
    EXPECT_THROW(testsupport::runTask(journal.write(QStringLiteral("{}"))), PlatformChannelError);
}

} // namespace
