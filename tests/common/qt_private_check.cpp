// Built when the tests are configured (cmake/qt-private.cmake): whether Qt's private headers
// are there and link.
#include <qpa/qwindowsysteminterface.h>

int main() {
    QWindowSystemInterface::flushWindowSystemEvents();
    return 0;
}
