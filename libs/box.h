// The application-data folder, its five temporary files and the embedded resource set
// "../static", whose files are used only through copies in that folder.
#pragma once

#include <QImage>
#include <string>

// Base folder + "AppData/Local/Vantrel/" + folder; creates the folder when it is missing.
std::string AppDataPath(const std::string& folder);
std::string AppTempPath();

// Formed once by InitTempFiles() before anything else runs (creates the Temp folder).
extern std::string CameraCaptureTempFile;
extern std::string FingerPrintCaptureTempFile;
extern std::string HandCaptureTempFile;
extern std::string JPGFile2MatTempFile;
extern std::string Mat2FileJPGTempFile;
void InitTempFiles();

// Registers and locates the embedded set; the empty text on success, else the error text.
std::string BoxInit();
// Removes from the config, icons and Temp folders the temporaries that a killed save of one of
// their files left (named by the file-replacing writer); nothing else goes.
void RemoveAppDataLeftovers();
// The path of the application-data copy of an embedded file, written from the set when it is
// missing; the empty text when no copy can be provided.
std::string FilePathFromBox(const std::string& folder, const std::string& file);
// The picture of that copy for 96 DPI, or a null image (and a log line).
QImage ImageFromBox(const std::string& folder, const std::string& file);
// The file as a picture for 96 DPI, its format told by its content, through the toolkit's own
// loader; a null image, with the loader's error text in `error`, when it cannot be loaded.
QImage LoadImageFile(const std::string& path, std::string* error = nullptr);
