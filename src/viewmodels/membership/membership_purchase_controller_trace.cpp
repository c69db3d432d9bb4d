// The checkout stage trace line: only identifiers that are safe to log, and an error's kind, never its text.
#include "viewmodels/membership/membership_purchase_controller_context.h"

#include "api/client/api_exception.h"
#include "platform/logging/throttled_debug_printer.h"
#include "services/payment/purchase_channel.h"

#include <QRegularExpression>

#include <cstdlib>
#include <typeinfo>

#include <cxxabi.h>

namespace {

// Identifiers the trace line carries: letters, digits, "_" and "-", at most 80.
bool traceableIdentifier(const QString &text)
{
    // The pattern is built once and reused. An empty text fails because at least one character is
    // needed; "op_12-a" passes, while "a b" or 81 letters do not.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,80}$"));
    return pattern.match(text).hasMatch();
}

QString checkoutPhaseName(PurchaseFlowPhase phase)
{
    switch (phase) {
    case PurchaseFlowPhase::idle:
        return QStringLiteral("idle");
    case PurchaseFlowPhase::creating:
        return QStringLiteral("creating");
    case PurchaseFlowPhase::readyToLaunch:
        return QStringLiteral("readyToLaunch");
    case PurchaseFlowPhase::launchRequested:
        return QStringLiteral("launchRequested");
    case PurchaseFlowPhase::awaitingVerification:
        return QStringLiteral("awaitingVerification");
    case PurchaseFlowPhase::delivered:
        return QStringLiteral("delivered");
    case PurchaseFlowPhase::stopped:
        return QStringLiteral("stopped");
    case PurchaseFlowPhase::unknown:
        return QStringLiteral("unknown");
    case PurchaseFlowPhase::error:
        return QStringLiteral("error");
    }
    // Reached just for a value outside the listed enumerators; it logs the same word as the
    // unknown phase.
    return QStringLiteral("unknown");
}

QString checkoutErrorTypeName(const std::type_info &type)
{
    int status = 0;
    // The demangled name comes in a malloc'ed buffer that the caller must free. It is copied into
    // the QString first; on failure the raw type name is used, and freeing a null pointer is
    // harmless.
    char *demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && demangled ? demangled : type.name());
    std::free(demangled);
    return name;
}

} // namespace

// Builds the line from left to right and leaves out what is absent or not traceable, rather than
// shortening it. For stage "launch", phase idle, operation "op_1" and an ApiException without a
// code it gives "[MembershipPurchase] stage=launch phase=idle operation=op_1
// error_type=ApiException code=null".
QString membershipCheckoutStageLine(
    const PurchaseSnapshot &original, const QString &stage, const std::exception_ptr &error)
{
    QString line = QStringLiteral("[MembershipPurchase] stage=") + stage + QStringLiteral(" phase=")
        + checkoutPhaseName(original.phase);
    const std::optional<PurchaseJournalRecord> &record = original.record;
    if (record && traceableIdentifier(record->command.operationId()))
        line += QStringLiteral(" operation=") + record->command.operationId();
    if (!error)
        return line;
    try {
        // Rethrowing lets the handlers sort the error by type. The first match wins, so the
        // general ones must stay last. None of them reads the exception's message, which keeps
        // free text out of the log.
        std::rethrow_exception(error);
    } catch (const ApiException &failure) {
        line += QStringLiteral(" error_type=ApiException code=")
            + (failure.code() ? QString::number(*failure.code()) : QStringLiteral("null"));
        if (failure.traceId() && traceableIdentifier(*failure.traceId()))
            line += QStringLiteral(" trace=") + *failure.traceId();
    } catch (const ClientError &failure) {
        line += QStringLiteral(" error_type=") + paymentFailureLogName(failure).value_or(checkoutErrorTypeName(typeid(failure)));
    } catch (const std::exception &failure) {
        // typeid on the reference gives the thrown object's actual type, so a std::runtime_error
        // is logged as that and not as std::exception.
        line += QStringLiteral(" error_type=") + checkoutErrorTypeName(typeid(failure));
    } catch (...) {
        line += QStringLiteral(" error_type=unknown");
    }
    return line;
}

void traceMembershipCheckoutStage(
    const PurchaseSnapshot &original, const QString &stage, const std::exception_ptr &error)
{
    ThrottledDebugPrinter::instance().print(membershipCheckoutStageLine(original, stage, error));
}
