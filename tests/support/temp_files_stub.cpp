// Stand-in definitions of the temporary-file names for test programs built before the resource
// module exists; each test sets the names it needs.
#include "box.h"

std::string CameraCaptureTempFile;
std::string FingerPrintCaptureTempFile;
std::string HandCaptureTempFile;
std::string JPGFile2MatTempFile;
std::string Mat2FileJPGTempFile;
