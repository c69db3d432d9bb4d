#pragma once

#include "platform/notifier/toast_facility.h"

#include <QList>

namespace testsupport {

// A notification facility that records what it was asked to show and clicks on demand. `available` decides what
// initialise() answers; `failShows` makes show() fail.
class RecordingToastFacility final : public ToastFacility {
public:
    QCoro::Task<bool> initialise(ToastRegistration registration, ClickCallback onClick) override
    {
        ++initialisations;
        this->registration = std::move(registration);
        m_onClick = std::move(onClick);
        co_return available;
    }
    QCoro::Task<void> show(ToastRequest request) override
    {
        if (failShows)
            throw std::runtime_error("the notification could not be shown");
        shown.append(std::move(request));
        co_return;
    }
    // Clicks the notification shown at `index` (the latest by default).
    void click(qsizetype index = -1) const
    {
        if (m_onClick && !shown.isEmpty())
            m_onClick(shown.at(index < 0 ? shown.size() - 1 : index).launchArgument);
    }
    void clickWith(const QString &launchArgument) const
    {
        if (m_onClick)
            m_onClick(launchArgument);
    }

    bool available = true;
    bool failShows = false;
    int initialisations = 0;
    ToastRegistration registration;
    QList<ToastRequest> shown;

private:
    ClickCallback m_onClick;
};

} // namespace testsupport
