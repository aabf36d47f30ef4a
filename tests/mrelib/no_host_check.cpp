// Compiled into every test that links the in-memory host: while the tests run, the host in
// place when no other is installed fails the current test on any call. The program's own
// default host drops such a call without a word, which hid calls made after a scoped host
// was gone.

#include "mrelib/host.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class FailingHost : public qv::MreHost {
public:
    void store_planes(const float*, inversion_params*, int, output_target*, int, int) override
    {
        fail("store_planes");
    }
    void store_real(const float*, const unsigned char*, inversion_params*, int, output_target*,
        int, int) override
    {
        fail("store_real");
    }
    void store_complex(const float*, inversion_params*, int, output_target*) override
    {
        fail("store_complex");
    }
    void store_mask(const unsigned char*, inversion_params*, output_target*, int, int) override
    {
        fail("store_mask");
    }
    void read_wave(inversion_params*, float*) override { fail("read_wave"); }
    void read_wave_xyz(inversion_params*, int, float*) override { fail("read_wave_xyz"); }
    void read_magnitude(inversion_params*, float*) override { fail("read_magnitude"); }
    void read_magnitude_all(inversion_params*, float*) override { fail("read_magnitude_all"); }
    void history_text(const char* text) override
    {
        fail(std::string("history_text \"") + (text ? text : "") + "\"");
    }
    void status_text(const char* text) override
    {
        fail(std::string("status_text \"") + (text ? text : "") + "\"");
    }
    void status_clear() override { fail("status_clear"); }

private:
    static void fail(const std::string& call)
    {
        ADD_FAILURE() << "the processing library called " << call << " with no host installed";
    }
};

class FailingHostEnvironment : public ::testing::Environment {
public:
    void SetUp() override { previous_ = qv::set_mre_host(&host_); }
    void TearDown() override { qv::set_mre_host(previous_); }

private:
    FailingHost host_;
    qv::MreHost* previous_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment
    = ::testing::AddGlobalTestEnvironment(new FailingHostEnvironment);

} // namespace
