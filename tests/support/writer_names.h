#pragma once
// A folder with special files at the names the picture and movie writers make of a typed name
// (".bmp" or ".avi" appended, one name per plane of a volume): pipes (one with a reader), a
// device and a kernel file; the saves that meet them, each with the refusal the user reads,
// and the check that nothing else was written.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qv::test {

// The names in a folder.
inline std::set<std::string> folderNames(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

class WriterNameFolder {
public:
    // One save of a 3-D data window of at least 3 planes along its scroll axis.
    struct Case {
        int type; // 2 pictures, 3 movies
        bool volume; // "save volume"
        std::string typed; // the folder before the user's name
        std::string refused; // the text the user reads
        const char* written; // the one file made, or ""
    };

    explicit WriterNameFolder(std::filesystem::path folder)
        : folder_(std::move(folder))
    {
    }
    ~WriterNameFolder()
    {
        if (reader_ >= 0)
            close(reader_);
    }
    WriterNameFolder(const WriterNameFolder&) = delete;
    WriterNameFolder& operator=(const WriterNameFolder&) = delete;

    // Makes the special files; the folder's names then are the ones the check expects to stay.
    ::testing::AssertionResult Make()
    {
        namespace fs = std::filesystem;
        for (const char* pipe : kPipes)
            if (mkfifo((folder_ / pipe).c_str(), 0600) != 0)
                return ::testing::AssertionFailure() << "mkfifo " << pipe;
        for (const auto& [link, target] : kLinks)
            fs::create_symlink(target, folder_ / link);
        // A reader on one pipe: a write there would not wait but would pour the picture into it.
        reader_ = open((folder_ / "read.gif.bmp").c_str(), O_RDONLY | O_NONBLOCK);
        if (reader_ < 0)
            return ::testing::AssertionFailure() << "no reader on read.gif.bmp";
        before_ = folderNames(folder_);
        return ::testing::AssertionSuccess();
    }

    std::vector<Case> Cases() const
    {
        const std::string d = folder_.string() + "/";
        return {
            { 2, false, d + "pic.gif", d + "pic.gif.bmp is a pipe: not saved", "" },
            { 2, false, d + "pic.png", d + "pic.png is a pipe: not saved", "" },
            { 2, false, d + "read.gif", d + "read.gif.bmp is a pipe: not saved", "" },
            { 2, false, d + "dev", d + "dev.bmp is a device: not saved", "" },
            { 2, false, d + "kernel.gif", d + "kernel.gif.bmp is a kernel file: not saved", "" },
            { 3, false, d + "m", d + "m.avi is a pipe: not saved", "" },
            { 3, false, d + "mdev", d + "mdev.avi is a device: not saved", "" },
            { 2, true, d + "pp%02d.png", d + "pp01.png is a pipe: not saved (planes 0 to 0 written)",
                "pp00.png" },
            { 2, true, d + "pq%02d", d + "pq00.bmp is a pipe: not saved (no plane written)", "" },
        };
    }

    // After every case: the folder holds its special files and the written ones only, the
    // plane before the volume's pipe is a picture, and the pipe with a reader got nothing.
    void ExpectOnlyWritten() const
    {
        std::set<std::string> expected = before_;
        for (const Case& c : Cases())
            if (*c.written)
                expected.insert(c.written);
        EXPECT_EQ(folderNames(folder_), expected);
        // Each special file is still the one made, not a file put in its place.
        namespace fs = std::filesystem;
        for (const char* pipe : kPipes)
            EXPECT_TRUE(fs::is_fifo(fs::symlink_status(folder_ / pipe))) << pipe;
        for (const auto& [link, target] : kLinks)
            EXPECT_EQ(fs::is_symlink(folder_ / link) ? fs::read_symlink(folder_ / link).string() : "", target)
                << link;
        const std::filesystem::path plane = folder_ / "pp00.png";
        EXPECT_GT(std::filesystem::is_regular_file(plane) ? std::filesystem::file_size(plane) : 0, 0u);
        char byte = 0;
        EXPECT_EQ(read(reader_, &byte, 1), 0); // no writer ever came
    }

private:
    static constexpr const char* kPipes[]
        = { "pic.gif.bmp", "pic.png", "read.gif.bmp", "m.avi", "pp01.png", "pq00.bmp" };
    static constexpr std::pair<const char*, const char*> kLinks[] = { { "dev.bmp", "/dev/null" },
        { "mdev.avi", "/dev/null" }, { "kernel.gif.bmp", "/proc/self/status" } };

    std::filesystem::path folder_;
    int reader_ = -1;
    std::set<std::string> before_;
};

} // namespace qv::test
