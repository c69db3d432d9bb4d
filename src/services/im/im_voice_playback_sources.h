#pragma once

#include "models/im/im_message_contents.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <exception>
#include <optional>
#include <stdexcept>

// Every source of a voice start failed; one summary per source tried, in order.
class ImVoicePlaybackException final : public std::runtime_error {
public:
    explicit ImVoicePlaybackException(QStringList attempts);

    [[nodiscard]] const QStringList &attempts() const { return m_attempts; }
    // The attempts joined with ";".
    [[nodiscard]] QString diagnostic() const { return m_attempts.join(QLatin1Char(';')); }

private:
    QStringList m_attempts;
};

// Where a voice can be played from, in the order to try: the local file (when the path is not blank), then the
// trimmed URL when it is https with an authority. A voice with only an http URL has no remote source.
[[nodiscard]] QList<QUrl> resolveImVoicePlaybackSources(const std::optional<ImVoiceContent> &content);

// "source=" and the URI's scheme, then ",error=PlayerException,code=" and the player's code, or ",error=" and
// the error's type name. Names no path or URL, so it may go to logs.
[[nodiscard]] QString summarizeImVoicePlaybackAttempt(const std::exception_ptr &error, const QUrl &source);
