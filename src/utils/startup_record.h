#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <string>

// What a start builds before its window's first frame: the providers read and the pictures asked for, each once,
// in the order they were first asked for. The first window opens the record and the entry point closes it once the
// start-up gate's first frame is on screen; nothing asked for while it is closed is kept, so outside a start a note costs one test of a flag.
// The start-up tests hold the list, so anything a change adds to the first frame shows up by name.
class StartupRecord final {
public:
    enum class Kind { provider, picture };

    struct Entry {
        Kind kind = Kind::provider;
        QString name;

        [[nodiscard]] bool operator==(const Entry &other) const = default;
    };

    StartupRecord() = delete;

    // Begins a record of its own for this start (a later start in the process forgets the earlier one).
    static void open();
    // Ends the record and runs the handlers given to whenClosed, once each.
    static void close();
    [[nodiscard]] static bool isOpen() { return s_open; }

    // Kept while the record is open, once per kind and name.
    static void note(Kind kind, const QString &name);
    static void noteProvider(const std::string &name)
    {
        if (s_open)
            note(Kind::provider, QString::fromStdString(name));
    }
    static void notePicture(const QString &address)
    {
        if (s_open)
            note(Kind::picture, address);
    }

    // What the current or last record holds.
    [[nodiscard]] static QList<Entry> entries();
    // Runs when the open record closes (at once when none is open), so a caller can look at the process as it
    // is at the first frame.
    static void whenClosed(std::function<void()> handler);

private:
    static inline bool s_open = false;
};
