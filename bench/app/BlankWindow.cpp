// The floor of the start-up benchmark: a Qt Widgets program that shows one
// window of Trackmill's size with a label and nothing else.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Blank"));
    auto* label = new QLabel(QStringLiteral("A blank window of the same size, with some text to paint"), &window);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("background: black; color: lime"));
    window.setCentralWidget(label);
    window.resize(567, 435);
    window.show();
    return QApplication::exec();
}
