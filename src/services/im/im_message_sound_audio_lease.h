#pragma once

#include <functional>
#include <memory>

// One holder's share of the audio output. Copies share the lease: it is released once, by whichever copy first
// calls release(); later calls do nothing.
class ImMessageSoundAudioLease final {
public:
    explicit ImMessageSoundAudioLease(std::function<void()> release);

    void release();
    [[nodiscard]] bool isReleased() const;

    // Copies of one lease are equal.
    friend bool operator==(const ImMessageSoundAudioLease &a, const ImMessageSoundAudioLease &b)
    {
        return a.m_state == b.m_state;
    }

private:
    struct State {
        std::function<void()> release;
    };

    std::shared_ptr<State> m_state;
};
