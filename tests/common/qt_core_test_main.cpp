// Test main for Qt Core services: an application object (QLockFile names the program in its
// lock) without a window system, so that a test may fork.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
