/*
 * Opens picture files as colour data in two steps. The header step decodes the picture, writes its
 * sizes into the record's descriptor and makes a colour preview. The data step decodes the file
 * again through the same LoadPicture and splits it into a red, a green and a blue array made from
 * that descriptor, so the header step has to come first for a record. InstallBitmapSteps enters
 * both in the step table. Both return 1 on success and 0 with a status text on failure.
 */
#include "fileio/dialogs/bitmap_reader.h"

#include "core/data_space.h"
#include "core/ost_data.h"
#include "core/plain_file.h"
#include "fileio/formats/binary_text.h"
#include "fileio/formats/bitmap_steps.h"
#include "fileio/formats/load_session.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstring>

namespace qv {
namespace {

// Decodes the picture from the file opened and judged plain here; on failure the text
// "open failed:%x - %s", or "PATH is a pipe: not read" for no plain file.
bool LoadPicture(const std::string& path, QImage& image, std::string& failure)
{
    // The code is printed in hexadecimal, and a text beyond 511 bytes is cut by snprintf. It
    // returns false so that callers can return it directly.
    auto failed = [&](unsigned code, const QString& reason) {
        char text[512];
        std::snprintf(text, sizeof text, "open failed:%x - %s", code, reason.toUtf8().constData());
        failure = text;
        return false;
    };
    std::string why;
    UniqueFd fd = OpenPlainFile(path, O_RDONLY, 0, why);
    if (!fd) {
        // A filled reason means the file was refused for its kind; an empty one means the open
        // itself failed and errno tells why.
        if (!why.empty()) {
            failure = why + ": not read";
            return false;
        }
        return failed(QImageReader::FileNotFoundError, QString::fromLocal8Bit(std::strerror(errno)));
    }
    QFile file;
    // On success the QFile takes over closing the descriptor, so fd gives it up just after.
    // Releasing it earlier would leak it when this open fails, and not at all would close it
    // twice.
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return failed(QImageReader::DeviceError, file.errorString());
    fd.release();
    // Opened by descriptor, the device carries no file name, so the format is found from the
    // content and not from an extension.
    QImageReader reader(&file);
    if (reader.read(&image) && !image.isNull())
        return true;
    return failed(static_cast<unsigned>(reader.error()), reader.errorString());
}

} // namespace

int ReadBitmapHeader(HeaderContext& context, OpenFileInfo& record)
{
    record.failed = 0;
    QImage image;
    std::string failure;
    if (!LoadPicture(record.path, image, failure)) {
        context.status = failure;
        record.failed = 1;
        return 0;
    }
    const int width = image.width(), height = image.height();
    record.rgb = 1;
    // Describes one 8-bit plane with the full picture size, not the preview size; the data step
    // makes its three arrays from it.
    record.desc.SetTypeRes(kTypeN1, static_cast<std::uint64_t>(width),
        static_cast<std::uint64_t>(height), 1, 1, 1, 1);
    record.desc.SetSpacing(1, 1, 1, 1, 1, 1);
    // The colour preview: the top left corner of at most 4096 x 4096 pixels.
    const int w = std::min(width, static_cast<int>(kPreviewLimit));
    const int h = std::min(height, static_cast<int>(kPreviewLimit));
    // Cropping before converting limits the conversion to the pixels shown.
    const QImage corner = image.copy(0, 0, w, h).convertToFormat(QImage::Format_RGB888);
    if (corner.isNull()) {
        context.status = "sorry, can not allocate bitmap!";
        record.failed = 1;
        return 0;
    }
    context.rgbPreview.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    // Copied row by row because QImage pads its scan lines to multiples of 4 bytes: 5 pixels take
    // 15 bytes in the preview but 16 in the image.
    for (int y = 0; y < h; ++y)
        std::memcpy(context.rgbPreview.data() + static_cast<std::size_t>(y) * w * 3, corner.constScanLine(y),
            static_cast<std::size_t>(w) * 3);
    context.rgbWidth = w;
    context.rgbHeight = h;
    context.drawPreview = true;
    char text[64];
    std::snprintf(text, sizeof text, "bitmap image [%d][%d]", width, height);
    context.status = text;
    return 1;
}

int ReadBitmapData(LoadSession& session, OpenFileInfo& record)
{
    // Cleared first, so a failed read leaves no array pointers in the session.
    session.red = session.green = session.blue = nullptr;
    QImage image;
    std::string failure;
    if (!LoadPicture(record.path, image, failure)) {
        session.status = failure;
        record.status = failure;
        return 0;
    }
    CDataSpace& space = globalDataSpace();
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    COstData* planes[3] = { nullptr, nullptr, nullptr };
    const char* suffix[3] = { ".r", ".g", ".b" };
    // The arrays get their size from the descriptor while the copy below runs over the decoded
    // picture. A file changed since the header step could otherwise write past their ends.
    bool ok = !rgb.isNull() && static_cast<std::uint64_t>(rgb.width()) == record.desc.GetRes(0)
        && static_cast<std::uint64_t>(rgb.height()) == record.desc.GetRes(1);
    // Stops at the first array that can't be used, leaving the later pointers null for the
    // cleanup. The type is checked because the copy writes single bytes.
    for (int c = 0; ok && c < 3; ++c) {
        planes[c] = space.NewData(&record.desc, (session.data_name + suffix[c]).c_str());
        ok = planes[c] && planes[c]->GetBuffer() && planes[c]->GetType() == kTypeN1;
    }
    if (!ok) {
        // Nothing half made stays behind.
        for (COstData* p : planes)
            if (p)
                space.DelData(p);
        record.status = kAllocFailed;
        return 0;
    }
    const std::size_t w = static_cast<std::size_t>(rgb.width());
    for (int y = 0; y < rgb.height(); ++y) {
        const std::uint8_t* from = rgb.constScanLine(y);
        // Pixels lie as R, G, B triples: for x = 2 the green value (c = 1) is from[7].
        for (int c = 0; c < 3; ++c) {
            auto* to = static_cast<std::uint8_t*>(planes[c]->GetBuffer()) + static_cast<std::size_t>(y) * w;
            for (std::size_t x = 0; x < w; ++x)
                to[x] = from[3 * x + static_cast<std::size_t>(c)];
        }
    }
    for (COstData* p : planes)
        p->CopySpacing(record.desc);
    // Handed over last, when the three arrays are complete.
    session.red = planes[0];
    session.green = planes[1];
    session.blue = planes[2];
    record.status = kReadingComplete;
    return 1;
}

void InstallBitmapSteps()
{
    // The two belong together, since the data step checks the picture against sizes the header
    // step stored.
    bitmapSteps().header = ReadBitmapHeader;
    bitmapSteps().data = ReadBitmapData;
}

} // namespace qv
