#pragma once
// Saving a picture as a BMP, JPEG or PNG file.

#include <QImage>
#include <QString>

// Saves the picture (with its own colour table when it is indexed). A path whose last four
// characters are not ".bmp", ".jpg" or ".png" (in any case) gets ".bmp" appended, and the
// caller's path changes with it; the format follows the extension. Answers 1 on success; on
// failure shows "Save image failed:\n<code in hex> - <reason>" as a warning and answers 0.
// A name that holds no plain file (a pipe, a device, a kernel file) throws
// NotPlainFileError (core/plain_file.h) with nothing written.
int SaveImageFile(QString& path, const QImage& bitmap);
