// The station program: the temporary-file names, then the main window until it closes.
#include <QApplication>

#include "box.h"
#include "station.h"

int main(int argc, char** argv) {
    // The station reads no command line: Qt gets the program's name alone, so that no option of
    // its own (a platform, a style, a window geometry) can change the station.
    char name[] = "Vantrel";
    int qt_argc = 1;
    char* qt_argv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : name, nullptr};
    QApplication app(qt_argc, qt_argv);
    InitTempFiles();
    StartStation();
    RunStation();
    return 0;
}
