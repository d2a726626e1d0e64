#pragma once
// Every text query a screen reader may ask, at every offset: what a text object answers, and a
// run of all of them that fails, instead of blocking the test run, when one never returns.
#include "platform/desktop/accessible.h"

#include <QAccessible>
#include <QString>

#include <climits>
#include <functional>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace textqueries {

inline constexpr QAccessible::TextBoundaryType kBoundaries[] = {
    QAccessible::CharBoundary,      QAccessible::WordBoundary, QAccessible::SentenceBoundary,
    QAccessible::ParagraphBoundary, QAccessible::LineBoundary, QAccessible::NoBoundary};

struct Item {
    QString text;
    int start;
    int end;
};

enum class Query { At, Before, After };

inline Item ask(QAccessibleTextInterface* t, Query q, int offset,
                QAccessible::TextBoundaryType type) {
    Item r{{}, -7, -7};
    switch (q) {
    case Query::At:
        r.text = t->textAtOffset(offset, type, &r.start, &r.end);
        break;
    case Query::Before:
        r.text = t->textBeforeOffset(offset, type, &r.start, &r.end);
        break;
    case Query::After:
        r.text = t->textAfterOffset(offset, type, &r.start, &r.end);
        break;
    }
    return r;
}

// Every query, every boundary, every offset from -2 to one past the end.
inline void askEverything(QAccessibleTextInterface* t) {
    const int n = t->characterCount();
    for (QAccessible::TextBoundaryType type : kBoundaries)
        for (int offset = -2; offset <= n + 1; ++offset)
            for (Query q : {Query::At, Query::Before, Query::After})
                ask(t, q, offset, type);
}

// Ranges a client may give a text of n characters: to INT_MAX, to -1 (the end), from INT_MIN,
// reversed, past the end, empty at either extreme, and an ordinary one.
inline std::vector<std::pair<int, int>> clientRanges(int n) {
    return {{0, INT_MAX},
            {0, -1},
            {INT_MIN, -1},
            {INT_MIN, INT_MAX},
            {INT_MAX, INT_MIN},
            {n, 0},
            {-1, -1},
            {INT_MIN, INT_MIN},
            {INT_MAX, INT_MAX},
            {n + 1, n + 5},
            {INT_MAX - 1, INT_MAX},
            {0, 2}};
}

// Every call that takes an offset or a range, with each of those ranges: reading, measuring (as
// the program answers AT-SPI's range extents), selecting, moving the caret, and last, since they
// change the text, editing.
inline void askRanges(QAccessibleInterface* object) {
    QAccessibleTextInterface* t = object->textInterface();
    const int n = t->characterCount();
    int start = 0, end = 0;
    for (const auto& [s, e] : clientRanges(n)) {
        t->text(s, e);
        kalnor::platform::TextRangeExtents(object, s, e);
        t->characterRect(s);
        t->characterRect(e);
        t->attributes(s, &start, &end);
        t->setSelection(0, s, e);
        t->selection(0, &start, &end);
        t->addSelection(s, e);
        t->removeSelection(0);
        t->setCursorPosition(s);
        t->scrollToSubstring(s, e);
    }
    if (QAccessibleEditableTextInterface* edit = object->editableTextInterface()) {
        for (const auto& [s, e] : clientRanges(n)) {
            edit->insertText(s, QStringLiteral("1"));
            edit->replaceText(s, e, QStringLiteral("2"));
            edit->deleteText(s, e);
        }
    }
}

// Runs the queries in a child process, which is ended when they have not all returned within the
// given seconds: the empty string when they all returned, else what became of the child. (Without
// fork, on Windows, they run in the test itself and the test runner's timeout catches a hang.)
inline QString returnsWithin(unsigned seconds, const std::function<void()>& queries) {
#ifdef _WIN32
    static_cast<void>(seconds);
    queries();
    return {};
#else
    const pid_t child = fork();
    if (child == -1)
        return QStringLiteral("no fork");
    if (child == 0) {
        alarm(seconds);
        queries();
        _exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return QStringLiteral("no wait");
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {};
    return QStringLiteral("a text query did not return (signal %1)")
        .arg(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
#endif
}

} // namespace textqueries
