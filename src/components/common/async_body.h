#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class AsyncBodyNotice;
class QStackedLayout;
class QVBoxLayout;
template<class T> class AsyncValue;

// The body of a screen that loads: a spinner (with a line of text) while loading, the content once there is
// data, and the error text with a retry action on failure. Driven by an AsyncValue or by a plain status.
class AsyncBody final : public QWidget {
    Q_OBJECT

public:
    enum class Status { loading, data, error };

    struct Options {
        // Under the spinner.
        QString loadingText;
        // Without a retry action the error shows its text only.
        bool offersRetry = true;
        QString retryLabel = QStringLiteral("重试");
        // The retry action as the page's main (filled) button instead of a text button.
        bool filledRetry = false;
        // The cloud-off icon above an error's text.
        bool errorIcon = false;
        // Loading, errors and notices show as a line under the content instead of in its place, and the
        // content stays on screen: a list reloaded in place keeps its rows while it loads or after it failed.
        bool keepsContent = false;
    };

    explicit AsyncBody(Options options, QWidget *parent = nullptr);

    void showLoading();
    // Takes the content; an earlier content goes away unless it is the same one.
    void showContent(QWidget *content);
    void showError(const QString &text);
    // A text without an action in place of content (nothing to show, signed out).
    void showNotice(const QString &text);
    // Switches to the view of status; data shows the content given last.
    void setStatus(Status status);
    // A page's own views for a look of its own, in place of the standard ones (null puts the standard one
    // back): the loading view (a skeleton) while loading, the error view on failure, which then carries its own
    // text and retry action (showError's text is not shown). The body takes them; an earlier one goes away.
    void setLoadingView(QWidget *view);
    void setErrorView(QWidget *view);

    // Loading never shows a previous value (it may belong to another account); an error shows errorText, or
    // the value's own message when errorText is empty. The value is a holder's snapshot: the caller includes
    // its definition.
    template<class T, class MakeContent>
    void showValue(const AsyncValue<T> &value, const QString &errorText, MakeContent makeContent)
    {
        if (value.isLoading())
            showLoading();
        else if (value.hasError())
            showError(errorText.isEmpty() ? value.errorMessage() : errorText);
        else
            showContent(makeContent(value.value()));
    }

    [[nodiscard]] Status status() const { return m_status; }
    // The view shown now: the loading view, the content or the message view (with keepsContent: the line
    // under the content, or the content when no line shows).
    [[nodiscard]] QWidget *currentView() const;
    [[nodiscard]] QWidget *content() const { return m_content; }
    [[nodiscard]] AsyncBodyNotice *loadingView() const { return m_loading; }
    // Shows errors and notices.
    [[nodiscard]] AsyncBodyNotice *messageView() const { return m_message; }

Q_SIGNALS:
    void retryRequested();

private:
    void showView(QWidget *view, Status status);
    void takeOwnView(QPointer<QWidget> &slot, QWidget *view);

    Options m_options;
    Status m_status = Status::loading;
    QStackedLayout *m_stack = nullptr;
    // With keepsContent: the content above, the loading and message lines under it.
    QVBoxLayout *m_column = nullptr;
    QWidget *m_shown = nullptr;
    AsyncBodyNotice *m_loading = nullptr;
    AsyncBodyNotice *m_message = nullptr;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_ownLoading;
    QPointer<QWidget> m_ownError;
};
