#include "application.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The arguments go only to Qt, which takes its own options; the program has none.
    QApplication app(argc, argv);
    tessaro::configureApplication(app);
    return tessaro::runTessaro(app);
}
