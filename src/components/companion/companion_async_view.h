#pragma once

#include "api/client/failure_text.h"

#include <QPointer>
#include <QWidget>

class AsyncBody;
class NuvoLabel;
template<class T> class AsyncValue;

// A companion value as a view: a centred spinner whenever it loads (also over earlier data or an earlier error),
// else on failure a panel with the companion failure text and "重新加载", else the content made from the data.
// An AsyncBody with the companion looks for its loading and error views.
class CompanionAsyncView final : public QWidget {
    Q_OBJECT

public:
    enum class Shown { loading, error, content };

    explicit CompanionAsyncView(QWidget *parent = nullptr);

    // The value is a holder's snapshot: the caller includes its definition.
    template<class T, class MakeContent> void show(const AsyncValue<T> &value, MakeContent makeContent)
    {
        if (value.isLoading())
            showLoading();
        else if (value.hasError())
            showError(failureText(value.error(), FailureTextDomain::companion));
        else
            showContent(makeContent(value.value()));
    }

    void showLoading();
    void showError(const QString &text);
    // Takes the content; an earlier content goes away unless it is the same one.
    void showContent(QWidget *content);

    [[nodiscard]] Shown shown() const { return m_shown; }
    [[nodiscard]] QString errorText() const;
    [[nodiscard]] QWidget *content() const;

Q_SIGNALS:
    void retryRequested();

private:
    AsyncBody *m_body = nullptr;
    NuvoLabel *m_errorText = nullptr;
    Shown m_shown = Shown::loading;
};
