#pragma once
// Shared set-up of the NIfTI step tests: the file fixture plus the converter every new reader
// runs, and the header and data steps of one file as the dialogs run them.

#include "fileio/formats/nifti_steps.h"
#include "tests/fileio/fileio_test_util.h"

#include <cstdlib>

namespace qv::test {

class NiftiTest : public FileioTest {
protected:
    explicit NiftiTest(const char* program = QV_TESSMAR_PROGRAM)
    {
        saved_ = niftiReaderSettings();
        niftiReaderSettings().program = program;
    }
    ~NiftiTest() override
    {
        StopNiftiReader(openDialogNifti());
        StopNiftiReader(loadDialogNifti());
        niftiReaderSettings() = saved_;
        unsetenv("QV_FAKE_TESSMAR");
    }

    // The header step with the preview option as given; the status text in status.
    int header(OpenFileInfo& record, const std::string& path, bool preview, COstData* plane = nullptr)
    {
        options.preview = preview ? 1 : 0;
        record.path = path;
        record.name = FileNameOfPath(path);
        HeaderContext context { options, 2, "", plane };
        const int ok = ReadNiftiHeader(context, record);
        status = context.status;
        return ok;
    }

    // The data step into arrays named "a" (colour: "a.r", "a.g", "a.b").
    int data(OpenFileInfo& record, LoadSession*& out)
    {
        session_ = std::make_unique<LoadSession>(2, &record, 1);
        session_->data_name.assign(1, 'a');
        out = session_.get();
        return ReadNiftiData(*session_, record);
    }

    COpen options;
    std::string status;

private:
    NiftiReaderSettings saved_;
    std::unique_ptr<LoadSession> session_;
};

} // namespace qv::test
