#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class ClockTimer;
class PostMediaLoader;
class ProviderContainer;
struct PostAlbumEnvironment;
struct PostMediaGridEnvironment;

// What a post's image blocks and its album need of the session: the session identity and the media repository
// (read whenever asked), the session's media loader (a new one with each session), the clock of the visibility
// checks, the image saver and the system settings.
class PostMediaSource final {
public:
    // The container must outlive the source and everything it hands out.
    explicit PostMediaSource(ProviderContainer &container);

    // A block's environment with the session's readers; the view adds the album and the toast.
    [[nodiscard]] PostMediaGridEnvironment gridEnvironment() const;
    // The album's environment with the session's readers, the image saver (its dialog over anchor) and the
    // settings opener; the view adds the toast and the settings question.
    [[nodiscard]] PostAlbumEnvironment albumEnvironment(QPointer<QWidget> anchor) const;
    // A timer on the media clock.
    [[nodiscard]] std::unique_ptr<ClockTimer> createTimer() const;
    // Calls fn with the session's media loader now, and with each new one while context lives.
    void followLoader(QObject *context, std::function<void(const std::shared_ptr<PostMediaLoader> &)> fn) const;
    // Calls fn whenever the session identity or the media repository changes, while context lives.
    void followSession(QObject *context, std::function<void()> fn) const;

private:
    ProviderContainer *m_container;
};
