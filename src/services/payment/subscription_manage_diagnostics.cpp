/*
 * Turns the exception from a failed opening of subscription management into a short "{...}" text
 * and prints it with the stack. The exception is rethrown to find its class, and the handlers run
 * from specific to general. Just the class, a native code and a fixed list of detail keys go into
 * the text. The shorter logging overload only supplies the shared printer to the longer one.
 */
#include "services/payment/subscription_manage_diagnostics.h"

#include "platform/channels/platform_channel_error.h"
#include "platform/logging/throttled_debug_printer.h"
#include "services/payment/purchase_channel.h"
#include "utils/json.h"

#include <QStringList>

#include <cxxabi.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {

// Acts as the allow-list and also sets the output order; a detail under another key is not logged.
constexpr std::array<const char *, 5> kManageDetailKeys { "stage", "domain", "native_code", "underlying_domain",
    "underlying_code" };

// The demangler allocates its result with malloc, hence std::free as the deleter. If demangling
// fails, the raw type name is used.
QString manageErrorTypeName(const std::type_info &type)
{
    int status = 0;
    const std::unique_ptr<char, void (*)(void *)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : type.name());
}

// A text as it is, an integer in decimal; anything else is left out.
std::optional<QString> manageDetailText(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // Tested before the signed case because is_number_integer is also true for unsigned values;
    // read as qint64, a number above its maximum would not keep its value.
    if (value.is_number_unsigned())
        return QString::number(value.get<quint64>());
    if (value.is_number_integer())
        return QString::number(value.get<qint64>());
    return std::nullopt;
}

} // namespace

QString subscriptionManageFailureDetails(const std::exception_ptr &error)
{
    QStringList entries;
    try {
        // The pointer must hold an exception, since rethrowing a null one is undefined behaviour.
        std::rethrow_exception(error);
    } catch (const PlatformChannelError &platform) {
        entries << QStringLiteral("type: ") + manageErrorTypeName(typeid(platform));
        if (platform.kind() == PlatformChannelError::Kind::platform) {
            entries << QStringLiteral("code: ") + platform.code();
            const Json &details = platform.details();
            if (details.is_object()) {
                // For stage "show_sheet", domain null and native_code 2 this adds "stage:
                // show_sheet" and "native_code: 2"; the null and the absent keys leave no entry.
                for (const char *key : kManageDetailKeys) {
                    const auto found = details.find(key);
                    if (found == details.end())
                        continue;
                    if (const std::optional<QString> text = manageDetailText(*found))
                        entries << QString::fromLatin1(key) + QStringLiteral(": ") + *text;
                }
            }
        }
    } catch (const ClientError &failure) {
        // A payment failure keeps the name its log line has always had.
        entries << QStringLiteral("type: ") + paymentFailureLogName(failure).value_or(manageErrorTypeName(typeid(failure)));
    } catch (const std::exception &other) {
        entries << QStringLiteral("type: ") + manageErrorTypeName(typeid(other));
    } catch (...) {
        entries << QStringLiteral("type: unknown");
    }
    return u'{' + entries.join(QStringLiteral(", ")) + u'}';
}

void logSubscriptionManageFailure(const std::exception_ptr &error, const QString &stackTrace)
{
    logSubscriptionManageFailure(error, stackTrace, ThrottledDebugPrinter::instance());
}

void logSubscriptionManageFailure(const std::exception_ptr &error, const QString &stackTrace, ThrottledDebugPrinter &printer)
{
    // The details are built inside the try block too, so a failure there is swallowed; the stack
    // is then not printed either.
    try {
        printer.print(QStringLiteral("[MembershipSubscription] manage failed: ") + subscriptionManageFailureDetails(error));
        printer.print(QStringLiteral("[MembershipSubscription] manage\n") + stackTrace);
    } catch (...) {
        // Diagnostics never fail the step they describe.
    }
}
