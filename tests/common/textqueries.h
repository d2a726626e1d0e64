#pragma once
// Every text query a screen reader may ask, at every offset: what a text object answers, and a
// run of all of them that fails, instead of blocking the test run, when one never returns.
#include <QAccessible>
#include <QString>

#include <functional>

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
