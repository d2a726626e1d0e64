// The floor of the footprint benchmark: a bare Qt 6 window showing one line of Japanese text.
// What kalnor costs above this is its own; below it is the toolkit's.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("数式電卓  【かるのる】"));
    label.show();
    return app.exec();
}
