#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

// The fields of one form in their order on screen, each with what tells that it is in error. After a submit that
// failed, the page calls revealFirstError(): the first field in error is scrolled into view in every scroll area
// around it, with its message under it, and takes the focus, so the message is never left out of sight. The rule
// of when a message goes (as soon as its field is corrected, or at the next submit) stays the holder's: a field
// counts as in error exactly while its message shows.
class NuvoFormErrors final {
public:
    // A field whose message is a view of its own: in error while that view shows.
    void addField(QWidget *field, QWidget *message);
    // A field made anew as the form redraws, or one whose error shows elsewhere (a stepper's own line, a rule not
    // ticked): found when asked, in error while inError says so; message, when given, is kept in view with it.
    void addField(std::function<QWidget *()> field, std::function<bool()> inError, QWidget *message = nullptr);
    void clear() { m_fields.clear(); }

    // Brings the first field in error into view and gives it the focus; the field, or none when none is in error.
    QWidget *revealFirstError() const;
    // Brings the field, and the message under it when given, into view in each scroll area around it (the nearest
    // first) and gives the field the focus.
    static void reveal(QWidget *field, QWidget *message = nullptr);

private:
    struct Field {
        std::function<QWidget *()> field;
        std::function<bool()> inError;
        QPointer<QWidget> message;
    };
    std::vector<Field> m_fields;
};
