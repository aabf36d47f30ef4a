// A stand-in for the NIfTI converter that misbehaves on purpose, chosen by the environment
// variable QV_FAKE_TESSMAR. Every request gets a reply of a 4 x 3 r4 array whose values are
// 1.5 x the element index, unless the chosen fault says otherwise:
//   good          answers every request correctly until a stop record
//   magic         a header reply with a wrong magic
//   truncated     100 bytes of the header reply, then silence
//   lying         a header whose data bytes do not fit its sizes and type
//   short_data    the data reply stops after 20 bytes, then silence
//   data_magic    a data reply with a wrong magic
//   exit1         ends with exit code 1 after reading the request
//   noise         writes lines to standard error before every reply
//   slow          sends a 256 KiB payload (256 x 256 r4) in 4 KiB pieces, 10 ms apart

#include "core/whole_io.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <csignal>
#include <ctime>
#include <unistd.h>

namespace {

bool ReadAll(void* to, std::size_t n)
{
    return qv::ReadAll(0, to, n);
}

void WriteAll(const void* from, std::size_t n)
{
    if (!qv::WriteAll(1, from, n))
        std::exit(2);
}

void Pause(long ms)
{
    const timespec t = { ms / 1000, (ms % 1000) * 1000000 };
    nanosleep(&t, nullptr);
}

void Silence()
{
    char c;
    while (read(0, &c, 1) > 0) { }
    Pause(100000);
}

struct Header {
    std::uint32_t magic = 0x3fff2d85u;
    std::int32_t res[6] = { 4, 3, 1, 1, 1, 1 };
    float spacing[6] = { 0.5f, 2.0f, 1, 1, 1, 1 };
    std::int32_t type = 8;
    std::int32_t unused = 0;
    std::int32_t data_bytes = 48;
    std::int32_t rgb = 0;
    std::int32_t error = 0;
    char text[256] = {};
};
static_assert(sizeof(Header) == 328);

} // namespace

int main()
{
    std::signal(SIGPIPE, SIG_IGN);
    const char* env = std::getenv("QV_FAKE_TESSMAR");
    const std::string fault = env ? env : "good";
    for (;;) {
        std::uint32_t head[4];
        if (!ReadAll(head, sizeof head) || head[1] == 0)
            return 0;
        std::string path(head[3], '\0');
        if (!ReadAll(path.data(), path.size()))
            return 0;
        const int mode = static_cast<int>(head[2]);
        if (fault == "exit1")
            return 1;
        if (fault == "noise")
            for (int i = 0; i < 50; ++i) {
                const std::string line = "fake diagnostic " + std::to_string(i) + "\n";
                if (write(2, line.data(), line.size()) < 0)
                    return 2;
            }
        Header h;
        std::vector<float> data(12);
        if (fault == "slow") {
            h.res[0] = h.res[1] = 256;
            data.resize(256 * 256);
            h.data_bytes = static_cast<std::int32_t>(data.size() * 4);
        }
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = 1.5f * static_cast<float>(i);
        if (fault == "magic")
            h.magic = 0x3fff2d86u;
        if (fault == "lying")
            h.data_bytes = 4096;
        if (fault == "truncated") {
            WriteAll(&h, 100);
            Silence();
            return 0;
        }
        WriteAll(&h, sizeof h);
        if (mode == 0)
            continue;
        const std::uint32_t magic = fault == "data_magic" ? 0x363dc24bu : 0x363dc24au;
        WriteAll(&magic, 4);
        if (fault == "short_data") {
            WriteAll(data.data(), 20);
            Silence();
            return 0;
        }
        if (fault == "slow") {
            const char* p = reinterpret_cast<const char*>(data.data());
            for (std::size_t at = 0; at < data.size() * 4; at += 4096) {
                WriteAll(p + at, 4096);
                Pause(10);
            }
            continue;
        }
        WriteAll(data.data(), data.size() * 4);
    }
}
