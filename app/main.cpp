// The quilvar workbench.

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("quilvar");
    QApplication::setApplicationDisplayName("Quilvar");

    QMainWindow frame;
    frame.setWindowTitle("Quilvar");
    frame.resize(1024, 768);
    frame.show();
    return QApplication::exec();
}
