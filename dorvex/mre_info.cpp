/*
 * Reads the MR elastography values of one DICOM file into a flat record. readMreInfo opens the
 * file, takes the image geometry from standard elements, finds the private block with mreBlock and
 * reads the acquisition values from it. Numbers pass through realOf, which joins textOf (element
 * to text) and numberOf (one value of that text). The first missing or unusable required value
 * ends the read with a message, and the values are stored after the last check, so a failed record
 * holds zeros beside its error and text.
 */
#include "dorvex/mre_info.h"

#include "core/plain_file.h"
#include "dorvex/text_field.h"

#include "dcmtk/config/osconfig.h"

#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"

#include <fcntl.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

namespace qv::dorvex {
namespace {

// The text of an element; an element of unknown VR (a private tag read with implicit VR)
// is taken as its raw bytes.
bool textOf(DcmDataset& ds, const DcmTagKey& tag, std::string& text)
{
    DcmElement* e = nullptr;
    // The element still belongs to the dataset, so it is not deleted here.
    if (ds.findAndGetElement(tag, e).bad() || !e)
        return false;
    if (!e->isaString()) {
        Uint8* bytes = nullptr;
        if (e->getUint8Array(bytes).bad())
            return false;
        // An empty element may give a null pointer, which becomes a text of length 0.
        text.assign(reinterpret_cast<const char*>(bytes), bytes ? e->getLength() : 0);
        return true;
    }
    // The array form joins the values of an element with backslashes, the separator numberOf
    // splits on; a single-value getter would lose the second pixel spacing.
    OFString value;
    if (e->getOFStringArray(value).bad())
        return false;
    text = value.c_str();
    return true;
}

// The n-th (from 0) backslash-separated decimal number of a text.
bool numberOf(const std::string& text, int n, double& v)
{
    std::size_t start = 0;
    for (int i = 0; i < n; ++i) {
        start = text.find('\\', start);
        if (start == std::string::npos)
            return false;
        ++start;
    }
    // With "0.5\0.7" and n = 1, start is 4 and no further backslash is found; npos minus start is
    // still far beyond the text, so substr stops at its end and gives "0.7".
    const std::string part = text.substr(start, text.find('\\', start) - start);
    char* end = nullptr;
    v = std::strtod(part.c_str(), &end);
    // No digits leave end at the start of the part. Padding after the number is accepted, while
    // "inf" and "nan" are refused.
    return end != part.c_str() && std::isfinite(v);
}

bool realOf(DcmDataset& ds, const DcmTagKey& tag, int n, double& v)
{
    std::string text;
    return textOf(ds, tag, text) && numberOf(text, n, v);
}

// The element block reserved by our private creator, or 0.
uint16_t mreBlock(DcmDataset& ds)
{
    // A DICOM private creator stands in elements 0x10 to 0xff of its group, and its element number
    // is the block it reserves. The 16-bit counter can pass 0xff and so end the loop.
    for (uint16_t block = 0x10; block <= 0xff; ++block) {
        std::string creator;
        if (!textOf(ds, DcmTagKey(kMreGroup, block), creator))
            continue;
        // DICOM pads text to an even length, so the 11 characters of the creator name are stored
        // with a trailing blank.
        while (!creator.empty() && (creator.back() == ' ' || creator.back() == '\0'))
            creator.pop_back();
        if (creator == kMreCreator)
            return block;
    }
    return 0;
}

} // namespace

int readMreInfo(const char* path, MreDicomInfoRecord* record)
{
    std::memset(record, 0, sizeof *record);
    // Sets the error and the message and returns 1, so a caller can test either the result or the
    // record.
    auto fail = [&](const std::string& text) {
        record->error = 1;
        copyText(record->message, text);
        return 1;
    };
    if (!path)
        return fail("no file name");
    // Judged once, opened; DCMTK reads that same file by its descriptor's name.
    std::string why;
    // The descriptor must stay open until loadFile is done, because the path given to DCMTK refers
    // to it.
    const qv::UniqueFd checked = qv::OpenPlainFile(path, O_RDONLY, 0, why);
    if (!checked)
        return fail(why.empty() ? std::string("can't read DICOM file: ") + std::strerror(errno) : why + ": not read");
    DcmFileFormat file;
    const OFCondition loaded = file.loadFile(qv::DescriptorPath(checked.get()).c_str());
    if (loaded.bad())
        return fail(std::string("can't read DICOM file: ") + loaded.text());
    DcmDataset& ds = *file.getDataset();

    // Pixel Spacing holds the distance between rows first and between columns second.
    Uint16 rows = 0, columns = 0;
    double rowSpacing = 0, columnSpacing = 0, sliceSpacing = 0;
    if (ds.findAndGetUint16(DCM_Rows, rows).bad() || ds.findAndGetUint16(DCM_Columns, columns).bad()
        || !realOf(ds, DCM_PixelSpacing, 0, rowSpacing)
        || !realOf(ds, DCM_PixelSpacing, 1, columnSpacing))
        return fail("no image geometry in file");
    // The spacing between slices includes a gap, so it is preferred; the slice thickness stands in
    // when it can't be read.
    if (!realOf(ds, DCM_SpacingBetweenSlices, 0, sliceSpacing)
        && !realOf(ds, DCM_SliceThickness, 0, sliceSpacing))
        return fail("no slice thickness in file");
    double frames = 1;
    if (realOf(ds, DCM_NumberOfFrames, 0, frames) && frames < 1)
        frames = 1;

    const uint16_t block = mreBlock(ds);
    if (block == 0)
        return fail("no MRE values in file");
    // Puts the block in the high byte: a creator found at element 0x10 makes the frequency (0x01)
    // element 0x1001.
    auto privateTag = [&](uint8_t element) {
        return DcmTagKey(kMreGroup, static_cast<uint16_t>((block << 8) | element));
    };
    double frequency = 0, menc = 0, offsets = 0, phaseMin = 0, phaseMax = 0;
    if (!realOf(ds, privateTag(kMreFrequency), 0, frequency)
        || !realOf(ds, privateTag(kMreMenc), 0, menc)
        || !realOf(ds, privateTag(kMrePhaseOffsets), 0, offsets)
        || !realOf(ds, privateTag(kMrePhaseRange), 0, phaseMin)
        || !realOf(ds, privateTag(kMrePhaseRange), 1, phaseMax))
        return fail("incomplete MRE values in file");
    // Checked before the cast below, since converting a double outside the int32_t range is
    // undefined.
    if (offsets < 0 || offsets > INT32_MAX)
        return fail("incomplete MRE values in file");

    record->phaseOffsets = static_cast<int32_t>(offsets);
    // Millimetres to metres: 256 columns 0.9375 mm apart give 240 mm, stored as 0.24.
    record->fovX = static_cast<float>(columns * columnSpacing / 1000.0);
    record->fovY = static_cast<float>(rows * rowSpacing / 1000.0);
    record->fovZ = static_cast<float>(frames * sliceSpacing / 1000.0);
    record->frequency = static_cast<float>(frequency);
    record->menc = static_cast<float>(menc);
    record->phaseMin = static_cast<float>(phaseMin);
    record->phaseMax = static_cast<float>(phaseMax);
    return 0;
}

} // namespace qv::dorvex
