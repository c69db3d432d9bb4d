/*
 * Turns a voice message into an ordered list of URLs to play, and failed attempts into one error
 * fit for logs. The summaries of the attempts, passed in the order tried, are joined to form the
 * message of imVoicePlaybackError, and imVoicePlaybackDiagnostic gets that text back by
 * recognising the error's domain and code. The functions share no state.
 */
#include "services/im/im_voice_playback_sources.h"

#include "models/im/im_voice_exceptions.h"
#include "platform/audio/voice_player_error.h"
#include "utils/text.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {

QString voiceAttemptTypeName(const std::type_info &type)
{
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so the buffer has to be released with free.
    // If demangling fails, the raw type name is used instead.
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : type.name());
}

} // namespace

ClientError imVoicePlaybackError(const QStringList &attempts)
{
    return ClientError(ClientError::Domain::Voice, ClientError::Kind::State, attempts.join(QLatin1Char(';')), false)
        .withCode(qint64(ImVoiceFailure::noSourcePlayed));
}

std::optional<QString> imVoicePlaybackDiagnostic(const ClientError &error)
{
    if (!error.isCode(ClientError::Domain::Voice, qint64(ImVoiceFailure::noSourcePlayed)))
        return std::nullopt;
    return error.message();
}

QList<QUrl> resolveImVoicePlaybackSources(const std::optional<ImVoiceContent> &content)
{
    QList<QUrl> sources;
    if (!content)
        return sources;
    if (content->localPath) {
        const QString path = Text::trim(*content->localPath);
        if (!path.isEmpty())
            sources.append(QUrl::fromLocalFile(path));
    }
    if (content->url) {
        // StrictMode does not repair malformed text, so a bad URL fails isValid and is dropped.
        // "https:/a.mp3" is dropped too, because it has no authority.
        const QUrl url(Text::trim(*content->url), QUrl::StrictMode);
        if (url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
            && !url.authority().isEmpty())
            sources.append(url);
    }
    return sources;
}

QString summarizeImVoicePlaybackAttempt(const std::exception_ptr &error, const QUrl &source)
{
    QString summary = QStringLiteral("source=") + (source.isLocalFile() ? QStringLiteral("file") : source.scheme());
    try {
        // Rethrowing is the way to look at the type behind an exception_ptr. A null pointer must
        // not be rethrown, so it is reported as unknown.
        if (error)
            std::rethrow_exception(error);
        summary += QStringLiteral(",error=unknown");
    } catch (const ClientError &own) {
        if (own.domain() == ClientError::Domain::Audio)
            summary += QStringLiteral(",error=PlayerException,code=") + QString::number(own.code());
        else
            summary += QStringLiteral(",error=")
                + imVoiceFailureLogName(own).value_or(voiceAttemptTypeName(typeid(own)));
    } catch (const std::exception &other) {
        summary += QStringLiteral(",error=") + voiceAttemptTypeName(typeid(other));
    } catch (...) {
        summary += QStringLiteral(",error=unknown");
    }
    return summary;
}
