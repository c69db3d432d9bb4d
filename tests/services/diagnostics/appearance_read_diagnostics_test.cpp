/*
 * Checks the short log lines kept about failed reads of appearance settings. An exception, an
 * editor name, a stage and a stack trace go in; a category, a few vetted numbers and source
 * locations come out, joined into one line. The tests take the parts one by one (line, category,
 * locations), then the store that record fills and summary prints. That store is static and shared
 * by the whole process, so the fixture empties it around each test. The last test also follows the
 * lines into the full diagnostics report.
 */
#include "services/diagnostics/app_diagnostics.h"
#include "services/diagnostics/appearance_read_diagnostics.h"
#include "services/diagnostics/diagnostic_errors.h"

#include "api/client/api_exception.h"
#include "platform/channels/platform_channel_error.h"
#include "platform/logging/stack_trace.h"
#include "support/run_task.h"
#include "utils/client_error.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

using namespace testsupport;

namespace {

// Wrapping by template keeps the concrete type of the error, which is what the category is chosen
// by. It also takes values that are not exceptions, such as the int 42 used below.
template <typename E>
std::exception_ptr failure(E error)
{
    return std::make_exception_ptr(std::move(error));
}

ApiException apiFailure(std::optional<int> status, std::optional<qint64> code, std::optional<QString> trace)
{
    // The message carries a phone-like number that a later check looks for in the finished line.
    // Note the order: the helper takes status, code, trace, while the constructor wants code,
    // trace, status.
    return ApiException(ApiExceptionType::business, QStringLiteral("服务器说了什么 13812345678"), code, trace, status);
}

std::exception_ptr typeErrorFromDecoding()
{
    // Asking the number 3 for a string makes the JSON library throw its own type error, so the
    // test works with a real one. The null return is reached only if nothing was thrown, and would
    // then be classed as "other".
    try {
        const Json value = Json::parse("{\"frame\": 3}");
        (void)value.at("frame").get<std::string>();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

class AppearanceReadDiagnosticsTest : public ::testing::Test {
protected:
    // Clearing before as well as after keeps a test independent of lines left by other tests in
    // the same process.
    void SetUp() override { AppearanceReadDiagnostics::clear(); }
    void TearDown() override { AppearanceReadDiagnostics::clear(); }
};

TEST_F(AppearanceReadDiagnosticsTest, LineFieldsOfApiFailures)
{
    const QString trace = QStringLiteral("#0 load (src/viewmodels/membership/appearance_editor.cpp:120:9)");
    struct Case {
        std::exception_ptr error;
        QString editor;
        AppearanceReadStage stage;
        QString expected;
    };
    // An unlisted editor name is written as "unknown". Status 599 is kept while 0 becomes "-";
    // code 0 is kept as a number while the seven-digit 1000000 becomes "-". The split literal in
    // the last row joins to T_-1234567.
    const Case cases[] = {
        { failure(apiFailure(404, 40401, QStringLiteral("trace-0001"))), QStringLiteral("theme"),
            AppearanceReadStage::load,
            QStringLiteral("[MembershipAppearance] stage=load editor=theme error=api_business http=404 code=40401 "
                           "trace=trace-0001 locations=src/viewmodels/membership/appearance_editor.cpp:120:9") },
        // No response, a code past six digits, a trace id too short: each written "-".
        { failure(apiFailure(0, 1000000, QStringLiteral("abc"))), QStringLiteral("appearance"),
            AppearanceReadStage::refresh,
            QStringLiteral("[MembershipAppearance] stage=refresh editor=appearance error=api_business http=- code=- "
                           "trace=- locations=src/viewmodels/membership/appearance_editor.cpp:120:9") },
        { failure(ApiException(ApiExceptionType::timeout, QStringLiteral("超时"))), QStringLiteral("avatarRestore"),
            AppearanceReadStage::load,
            QStringLiteral("[MembershipAppearance] stage=load editor=unknown error=api_timeout http=- code=- trace=- "
                           "locations=src/viewmodels/membership/appearance_editor.cpp:120:9") },
        { failure(apiFailure(599, 0, QStringLiteral("T_-"
                                                    "1234567"))),
            QStringLiteral("restore"), AppearanceReadStage::load,
            QStringLiteral("[MembershipAppearance] stage=load editor=restore error=api_business http=599 code=0 "
                           "trace=T_-1234567 locations=src/viewmodels/membership/appearance_editor.cpp:120:9") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(AppearanceReadDiagnostics::line(c.editor, c.error, trace, c.stage), c.expected);
    }
    // The server's message and anything the user typed never reach the line.
    EXPECT_FALSE(AppearanceReadDiagnostics::line(QStringLiteral("theme"), cases[0].error, trace,
        AppearanceReadStage::load)
                     .contains(QStringLiteral("13812345678")));
}

TEST_F(AppearanceReadDiagnosticsTest, CategoriesOfOtherFailures)
{
    // The concrete type decides, and for channel errors their kind. Both standard logic errors
    // have a category of their own, range and argument, while a plain runtime_error, a thrown int
    // and a null pointer all end up as "other".
    const std::pair<std::exception_ptr, QString> cases[] = {
        { typeErrorFromDecoding(), QStringLiteral("type") },
        { failure(PlatformChannelError(PlatformChannelError::Kind::missingHandler, {}, {})),
            QStringLiteral("missing_plugin") },
        { failure(PlatformChannelError(PlatformChannelError::Kind::platform, QStringLiteral("E"), {})),
            QStringLiteral("platform") },
        { failure(ClientError::membershipState(QStringLiteral("Membership session changed"))), QStringLiteral("state") },
        { failure(ClientError::legalFormat(QStringLiteral("bad"))), QStringLiteral("format") },
        { failure(ClientError::invalidArgument(QStringLiteral("id"), QStringLiteral("empty"))),
            QStringLiteral("argument") },
        { failure(std::out_of_range("index")), QStringLiteral("range") },
        { failure(std::invalid_argument("x")), QStringLiteral("argument") },
        { failure(std::runtime_error("x")), QStringLiteral("other") },
        { failure(42), QStringLiteral("other") },
        { nullptr, QStringLiteral("other") },
    };
    for (const auto &[error, category] : cases) {
        SCOPED_TRACE(category.toStdString());
        EXPECT_EQ(AppearanceReadDiagnostics::category(error), category);
    }
    // An error that is not an API failure has no status, code or trace id to show, and an empty
    // trace text yields no location.
    EXPECT_EQ(AppearanceReadDiagnostics::line(QStringLiteral("theme"), typeErrorFromDecoding(), {},
                  AppearanceReadStage::load),
        QStringLiteral("[MembershipAppearance] stage=load editor=theme error=type http=- code=- trace=- "
                       "locations=unavailable"));
}

TEST_F(AppearanceReadDiagnosticsTest, LocationsFromTraceText)
{
    // In "src/x.cpp?v=1:2:3 and :8:9)" both 2:3 and 8:9 end at an accepted character, and the
    // later one wins. The line number 12345678 is too long to count, and 1:2x is refused because a
    // letter follows the position. An absolute path is skipped even though it contains
    // src/x.cpp:1:2.
    const std::pair<QString, QString> cases[] = {
        { QStringLiteral("#0 f (src/a/b.cpp:12:3)\n#1 g (src/c.h:7:1)"), QStringLiteral("src/a/b.cpp:12:3,src/c.h:7:1") },
        // Spaces and colons before the position; a position followed by "?" or "#" or the end.
        { QStringLiteral("src/x.cpp  :5:6?y\nsrc/y.cpp:1:2#z\nsrc/z.cpp:3:4"),
            QStringLiteral("src/x.cpp:5:6,src/y.cpp:1:2,src/z.cpp:3:4") },
        // After "?" or "#", the last line:column that ends at ")" or white space.
        { QStringLiteral("src/x.cpp?v=1:2:3 and :8:9)"), QStringLiteral("src/x.cpp:8:9") },
        { QStringLiteral("src/x.cpp#frag:10:11"), QStringLiteral("src/x.cpp:10:11") },
        // Lines without a position, absolute paths, other extensions, foreign modules: skipped.
        { QStringLiteral("src/x.cpp\n/work/main/src/x.cpp:1:2\nsrc/x.py:1:2\n#3 ./marovane(_Z3foov+0x1c) [0x55]"),
            QStringLiteral("unavailable") },
        { QStringLiteral("src/x.cpp:12345678:1"), QStringLiteral("unavailable") },
        { QStringLiteral("src/x.cpp:1:2x"), QStringLiteral("unavailable") },
        { QString(), QStringLiteral("unavailable") },
    };
    for (const auto &[trace, expected] : cases) {
        SCOPED_TRACE(trace.toStdString());
        EXPECT_EQ(AppearanceReadDiagnostics::locations(trace), expected);
    }
    // Seven frames of the client's own code give the first four.
    QStringList seven;
    // arg replaces every %1 at once, so i = 2 gives "#2 f (src/f2.cpp:2:1)".
    for (int i = 1; i <= 7; ++i)
        seven << QStringLiteral("#%1 f (src/f%1.cpp:%1:1)").arg(i);
    EXPECT_EQ(AppearanceReadDiagnostics::locations(seven.join(QLatin1Char('\n'))),
        QStringLiteral("src/f1.cpp:1:1,src/f2.cpp:2:1,src/f3.cpp:3:1,src/f4.cpp:4:1"));
    // Only the first 16,000 characters are read.
    const QString padding(16000 - 2, QLatin1Char(' '));
    // 15,998 spaces and the line break make 15,999 characters, so only the first letter of the
    // path lies within the part that is read.
    EXPECT_EQ(AppearanceReadDiagnostics::locations(QString(padding + QStringLiteral("\nsrc/late.cpp:1:1"))),
        QStringLiteral("unavailable"));
}

TEST_F(AppearanceReadDiagnosticsTest, CapturedStackNamesTheCatchSite)
{
    // The stack has to be captured on the line directly below this one; a line put between them
    // breaks the expected number. The column is left open, because the check ends at the colon
    // after the line.
    const int line = __LINE__ + 1;
    const QStringList frames = currentStackTrace().split(QLatin1Char('\n'));
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_TRUE(frames.first().startsWith(QStringLiteral("#0 ")));
    EXPECT_TRUE(frames.first().contains(QStringLiteral("appearance_read_diagnostics_test.cpp:%1:").arg(line)))
        << frames.first().toStdString();
    // A frame of the library's sources reads as a location of the client's own code.
    const QString site = QStringLiteral("#0 load (%1:120:9)")
                             .arg(sourceRootRelativePath("/home/me/marovane/src/viewmodels/membership/editor.cpp"));
    // The absolute path is cut down to its part from src/ on, which turns the frame into one that
    // the location reader accepts. A path outside the source root is returned unchanged.
    EXPECT_EQ(AppearanceReadDiagnostics::locations(site), QStringLiteral("src/viewmodels/membership/editor.cpp:120:9"));
    EXPECT_EQ(sourceRootRelativePath("x.cpp"), QStringLiteral("x.cpp"));
}

TEST_F(AppearanceReadDiagnosticsTest, KeepsTheLastFiveAndClearsWithTheDiagnostics)
{
    EXPECT_EQ(AppearanceReadDiagnostics::summary(), QStringLiteral("无近期装扮读取错误"));
    // Six records with statuses 401 to 406 and codes 1 to 6 go in. The first is pushed out, so
    // index 0 holds 402 with code 2 and index 4 holds 406 with code 6.
    for (int i = 1; i <= 6; ++i)
        AppearanceReadDiagnostics::record(QStringLiteral("theme"), failure(apiFailure(400 + i, i, std::nullopt)),
            {}, AppearanceReadStage::load);
    const QStringList lines = AppearanceReadDiagnostics::lines();
    ASSERT_EQ(lines.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(lines[i].contains(QStringLiteral(" http=%1 code=%2 ").arg(402 + i).arg(2 + i))) << i;
    EXPECT_EQ(AppearanceReadDiagnostics::summary(), lines.join(QLatin1Char('\n')));

    const QString report = runTask(collectAppDiagnostics(QStringLiteral("x"), AppDiagnosticsSources::defaults()));
    EXPECT_TRUE(report.endsWith(QStringLiteral("\n装扮读取诊断：\n") + lines.join(QLatin1Char('\n'))));

    // This object has no connection to the lines recorded above, yet its clear empties them,
    // because the appearance store is shared by the process.
    DiagnosticErrors errors;
    errors.clear();
    EXPECT_EQ(AppearanceReadDiagnostics::summary(), QStringLiteral("无近期装扮读取错误"));
}

} // namespace
