#pragma once

#include "api/media/post_media_set.h"
#include "async/completer.h"

#include <exception>
#include <memory>
#include <optional>

// The pending media state of one post as the loader hands it out: every holder of the post gets the same
// request while it is queued or on the wire. Completed once; copies share the outcome.
class PostMediaRequest final {
public:
    PostMediaRequest();

    // The set, or the failure thrown; resumes on a later turn of the event loop when not yet settled.
    [[nodiscard]] QCoro::Task<PostMediaSet> result() const { return m_state->completer.future(); }
    [[nodiscard]] bool isFinished() const { return m_state->completer.isCompleted(); }
    // The outcome once settled (value or error), for views that render from it.
    [[nodiscard]] const std::optional<PostMediaSet> &value() const { return m_state->value; }
    [[nodiscard]] std::exception_ptr error() const { return m_state->error; }

    // The first settlement wins.
    void complete(PostMediaSet set) const;
    void fail(std::exception_ptr error) const;

    friend bool operator==(const PostMediaRequest &a, const PostMediaRequest &b) { return a.m_state == b.m_state; }

private:
    struct State {
        Completer<PostMediaSet> completer;
        std::optional<PostMediaSet> value;
        std::exception_ptr error;
    };
    std::shared_ptr<State> m_state;
};
