// The station program: the temporary-file names, then the main window until it closes.
#include <QApplication>

#include "box.h"
#include "station.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InitTempFiles();
    StartStation();
    RunStation();
    return 0;
}
