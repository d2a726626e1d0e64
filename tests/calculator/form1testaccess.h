#pragma once
// What the window's tests look at besides the design's members: the open date dialog, the date
// watch and the resting caret.
#include "calculator/form1.h"

#include <QPointer>

namespace kalnor {

struct Form1TestAccess {
    static QPointer<HizukeForm> hizuke(const Form1& f) { return f.hizuke_; }
    static platform::DateWatch* dateWatch(const Form1& f) { return f.dateWatch_; }
    static platform::CaretRest* caretRest(const Form1& f) { return f.caretRest_; }
};

} // namespace kalnor
