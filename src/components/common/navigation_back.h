#pragma once

#include <QEvent>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QKeyEvent;

// The one meaning of "back" on a pushed page. The back buttons of the UI kit's bars are marked, so the navigation
// can press the page's own button for the back keys (Esc, Alt+Left, the Back key) and the mouse's back button: a
// page that asks before leaving (a leave confirmation, a running upload) asks for those too. A marked button that
// nobody handles asks the navigation around it to pop its page (requestPop), so a bare page still goes back.
namespace NavigationBack {

void markButton(QAbstractButton *button);

// What a page offers for back.
struct PageBack final {
    enum class Kind {
        None, // no back button shown: the navigation pops the page itself
        Button, // the page's shown back button, to press when enabled
        Refused, // the page hides its back button: going back is not offered here
    };
    Kind kind = Kind::None;
    QAbstractButton *button = nullptr;
};
// Marked buttons inside areas of the page that are not shown (another sub-view) do not count.
[[nodiscard]] PageBack pageBack(QWidget *page);

// Esc alone, Alt+Left and the Back key.
[[nodiscard]] bool isBackKey(const QKeyEvent *event);

// Sent from a widget up its parents until one takes it: the navigation that shows the widget's page pops it.
class PopRequest final : public QEvent {
public:
    explicit PopRequest(QWidget *source);
    [[nodiscard]] QWidget *source() const { return m_source; }
    [[nodiscard]] static QEvent::Type eventType();

private:
    QPointer<QWidget> m_source;
};

// True when someone took the request.
bool requestPop(QWidget *from);

} // namespace NavigationBack
