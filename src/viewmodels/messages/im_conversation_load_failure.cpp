/*
 * Turns a failed conversation-list load into a short log text by rethrowing the stored exception
 * and naming what is caught.
 */
#include "viewmodels/messages/im_conversation_load_failure.h"

#include "models/im/im_client_exception.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

QString imFailureKindName(ImFailureKind kind)
{
    switch (kind) {
    case ImFailureKind::Transient:
        return QStringLiteral("transient");
    case ImFailureKind::CredentialExpired:
        return QStringLiteral("credentialExpired");
    case ImFailureKind::Configuration:
        return QStringLiteral("configuration");
    case ImFailureKind::AccountRejected:
        return QStringLiteral("accountRejected");
    case ImFailureKind::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

QString imFailureTypeName(const std::type_info &type)
{
    int status = 0;
    // __cxa_demangle allocates the result with malloc, hence std::free. On failure it returns null
    // with a non-zero status, and the raw type name is used.
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : type.name());
}

QString imConversationLoadFailureSummary(std::exception_ptr failure)
{
    try {
        // Rethrowing a null exception_ptr is undefined, so an absent failure skips to
        // "error=unknown".
        if (failure)
            std::rethrow_exception(failure);
    } catch (const ImClientException &error) {
        // Subtypes of send rejections are written as the chat failure they are.
        return QStringLiteral("error=ImClientException, sdkCode=")
            + (error.code() ? QString::number(*error.code()) : QStringLiteral("null"))
            + QStringLiteral(", kind=ImFailureKind.") + imFailureKindName(error.kind());
    } catch (const std::exception &error) {
        // typeid on the reference gives the type actually thrown: a std::runtime_error caught here
        // reads "error=std::runtime_error", not the base class.
        return QStringLiteral("error=") + imFailureTypeName(typeid(error));
    } catch (...) {
    }
    return QStringLiteral("error=unknown");
}
