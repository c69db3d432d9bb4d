#pragma once

#include <QWidget>

// Two rounded segments telling which of the two onboarding screens is shown (step 1 or 2); segment k is the child
// "onboarding-progress-step-k", in the accent colour when k is at most the step.
class OnboardingProgressBar final : public QWidget {
    Q_OBJECT

public:
    explicit OnboardingProgressBar(int step, QWidget *parent = nullptr);

    [[nodiscard]] int step() const { return m_step; }
    [[nodiscard]] QSize sizeHint() const override;

private:
    int m_step;
};
