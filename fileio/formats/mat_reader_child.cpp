/*
 * Reads one file's variables through a child process and passes them to a sink in list order. Each
 * child gets a request, answers with a listing, then one record per variable with its data, and a
 * closing record. The list of names, the read position and the variables to be skipped outlive a
 * child, so when one fails, its successor is asked to go on from there. Failed pipe calls and
 * replies that break the protocol arrive as two exceptions and lead into the same recovery in
 * run(). What the child sends is checked against its own header and the first listing before it is
 * stored or used as an index.
 */
#include "fileio/formats/mat_reader_child.h"

#include "core/host.h"
#include "veskar/reader_protocol.h"
#include "veskar/veskar.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <climits>
#include <cstring>
#include <map>
#include <vector>

#include <unistd.h>

namespace qv {

// Requests and replies are copied between structs and the pipe as raw bytes, with no byte
// swapping.
static_assert(std::endian::native == std::endian::little, "the reader's records are little-endian");

namespace {

namespace rp = veskar::reader;

// The reader sent something out of step with the protocol.
struct OutOfStep { };

std::string replyText(const char* field, std::size_t size)
{
    // A field filled to its last byte has no terminating zero; strnlen then stops at size.
    return std::string(field, strnlen(field, size));
}

std::uint64_t DefaultDataLimit()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page = sysconf(_SC_PAGESIZE);
    // sysconf gives -1 for a value it can't tell; the limit is then 4 GiB.
    if (pages <= 0 || page <= 0)
        return std::uint64_t(4) << 30;
    // Half of the physical memory. Halving the page count before the product keeps it small:
    // 4194304 pages of 4096 bytes give 2097152 * 4096, or 8 GiB.
    return static_cast<std::uint64_t>(pages) / 2 * static_cast<std::uint64_t>(page);
}

// Bytes of one element of a usable class (both parts for a complex one), 0 for others.
std::uint64_t ElementBytes(std::int32_t classId, bool complex)
{
    static constexpr std::uint64_t kBytes[] = { 8, 4, 1, 1, 2, 2, 4, 4 }; // classes 6 .. 13
    // Must come before the lookup, since the table has entries for the usable classes only.
    if (!veskar::isUsableClass(classId))
        return 0;
    // Complex class 10 takes entry 4, so 2 bytes * 2 parts = 4.
    return kBytes[classId - veskar::kClassDouble] * (complex ? 2 : 1);
}

// One read of one file, meant for a single call of run(): the position, the names and the clock
// are never reset.
class Session {
public:
    Session(const std::string& path, bool withData, MatReaderSink& sink)
        : path_(path)
        , withData_(withData)
        , sink_(sink)
        , settings_(matReaderSettings())
    {
    }

    // Each pass of the loop is one child. A pass that doesn't return has either moved next_ on or
    // added to skipped_, and the failure limit bounds the number of passes.
    MatReaderOutcome run()
    {
        MatReaderOutcome outcome;
        int failures = 0;
        for (;;) {
            ChildProcess child;
            child.errorPrefix = "veskar_reader: ";
            try {
                start(child);
            } catch (const ChildProcessError& e) {
                outcome.kind = MatReaderOutcome::CanNotOpen;
                outcome.reason = "its reader can not be started: " + std::string(e.what());
                return outcome;
            }
            // Declared outside the try so that the handlers know which variable to refuse. While a
            // restarted reader is still listing, that is the variable at next_.
            std::size_t current = next_;
            try {
                const Listed listed = listing(child, outcome);
                // For No and Changed, listing() has already filled in the outcome or told the
                // sink.
                if (listed != Listed::Yes) {
                    stop(child);
                    return outcome;
                }
                for (current = next_; current < names_.size(); ++current) {
                    if (!variable(child, current)) {
                        stop(child);
                        outcome.kind = MatReaderOutcome::Stopped;
                        return outcome;
                    }
                    // Moves only once the sink has the variable or its refusal, so a new reader
                    // neither repeats nor misses one.
                    next_ = current + 1;
                }
                // Here current equals names_.size(), by which failed() tells a failed close from a
                // failed variable.
                rp::ClosedHead closed {};
                frame(child, rp::kClosed, &closed, sizeof closed);
                outcome.closeResult = closed.result;
                stop(child);
                return outcome;
            } catch (const ChildProcessError& e) {
                const std::string what = e.what();
                // The failure text is made before checkedFailed() or failed() terminates the
                // child, so it tells of the child's own end.
                if (checkedFailed(child, failureText(child, what, !listed_))) {
                    // The variable is refused when its turn comes; the reader checks the
                    // others again without it.
                } else if (failed(child, current, failureText(child, what, !listed_), outcome)) {
                    return outcome;
                } else {
                    next_ = current + 1;
                }
            } catch (const OutOfStep&) {
                if (checkedFailed(child, readerText(!listed_) + " answered out of step")) {
                } else if (failed(child, current, readerText(!listed_) + " answered out of step", outcome)) {
                    return outcome;
                } else {
                    next_ = current + 1;
                }
            }
            // Failures while checking and while reading count together. With a limit of 5 the
            // fifth failure gives up the rest; a limit below 1 acts as 1.
            if (++failures >= std::max(settings_.limits.failures, 1)) {
                const std::string reason = "not read: its reader failed " + std::to_string(failures)
                    + " times on this file";
                for (std::size_t i = next_; i < names_.size(); ++i) {
                    // A variable that a reader failed on while checking it keeps that more exact
                    // reason.
                    const auto skipped = skipped_.find(i);
                    refuse(i, skipped != skipped_.end() ? skipped->second : reason);
                }
                next_ = names_.size();
            }
            // When the last variable is the one refused, no further reader is started just to
            // close the file, and closeResult stays 0.
            if (next_ >= names_.size())
                return outcome;
        }
    }

private:
    enum class Listed { Yes, No, Changed };

    // A reader that failed while it checked a variable: that variable is not looked at again,
    // and refused with reason in its turn. False when no variable was being checked.
    bool checkedFailed(ChildProcess& child, const std::string& reason)
    {
        if (checking_ < 0 || !listed_)
            return false;
        child.Terminate();
        stop(child);
        // next_ stays where it is: the next reader starts at the same variable and gets this index
        // in its request. head() has checked the index against names_.
        skipped_[static_cast<std::size_t>(checking_)] = reason;
        checking_ = -1;
        return true;
    }

    // The status line tells of a read that takes long: the variable checked or read.
    void showProgress(const std::string& what)
    {
        const auto now = std::chrono::steady_clock::now();
        // With statusAfterMs at 1000, the first text comes after 1 s at the earliest and the next
        // ones at least 200 ms apart.
        if (now - started_ < std::chrono::milliseconds(settings_.limits.statusAfterMs)
            || now - shown_ < std::chrono::milliseconds(200))
            return;
        shown_ = now;
        host().statusText(what);
    }

    // A reader that failed while reading variable current (or the list, or the close): it is
    // ended, and the variable is refused. True when the read ends here.
    bool failed(ChildProcess& child, std::size_t current, const std::string& reason,
        MatReaderOutcome& outcome)
    {
        child.Terminate();
        stop(child);
        // Without a list there is no variable to refuse, so the file as a whole fails.
        if (!listed_) {
            outcome.kind = MatReaderOutcome::CanNotList;
            outcome.reason = reason;
            return true;
        }
        if (current >= names_.size()) {
            outcome.closeResult = 1; // every variable went to the sink; the close failed
            return true;
        }
        // The failure may come after Begin() handed out a buffer; the sink then gets Refused() for
        // that same variable.
        refuse(current, reason);
        return false;
    }

    // The request is a fixed record, then the path without a terminating zero, then the skipped
    // indexes as 8-byte integers; the record holds both lengths. An exception from here ends the
    // whole read as CanNotOpen and is not counted as a failure.
    void start(ChildProcess& child)
    {
        const MatReaderLimits& limits = settings_.limits;
        const std::string program
            = settings_.program.empty() ? DefaultMatReader() : settings_.program;
        const std::uint64_t dataLimit = limits.dataLimit ? limits.dataLimit : DefaultDataLimit();
        child.Start(program, { "--data-limit", std::to_string(dataLimit) });
        // Also keeps the path's size within the 32-bit field of the request.
        if (path_.size() > PATH_MAX)
            throw ChildProcessError("file path too long");
        const rp::Request request { rp::kRequestMagic, rp::kRead, static_cast<std::int64_t>(next_),
            withData_ ? 1 : 0, static_cast<std::int32_t>(path_.size()),
            static_cast<std::int32_t>(skipped_.size()), 0 };
        std::string bytes(reinterpret_cast<const char*>(&request), sizeof request);
        bytes += path_;
        for (const auto& [index, reason] : skipped_) {
            const auto at = static_cast<std::int64_t>(index);
            bytes.append(reinterpret_cast<const char*>(&at), sizeof at);
        }
        checking_ = -1;
        if (!child.Write(bytes.data(), bytes.size()))
            throw ChildProcessError("WriteFile(file_path) error");
    }

    void stop(ChildProcess& child)
    {
        const rp::Request stopRecord { rp::kRequestMagic, rp::kStop, 0, 0, 0, 0, 0 };
        child.Stop(&stopRecord, sizeof stopRecord);
    }

    // The wait for bytes bytes: the idle polls, and the time a run of data of that size
    // may take.
    ChildWaitLimits waitFor(std::uint64_t bytes) const
    {
        // A copy, so the added polls hold for this one wait.
        ChildWaitLimits w = settings_.limits.wait;
        const std::uint64_t rate = std::max<std::uint64_t>(settings_.limits.bytesPerSecond, 1);
        // Whole seconds and the remainder are taken apart so that bytes * 1000 can't overflow. At
        // 4 MiB/s, 10 MiB give 2 * 1000 + 500 = 2500 ms, which is 250 more polls at 10 ms each.
        const std::uint64_t extraMs = bytes / rate * 1000 + bytes % rate * 1000 / rate;
        const std::uint64_t polls = extraMs / static_cast<std::uint64_t>(std::max(w.pollMs, 1));
        // idlePolls is an int, so the sum is capped at INT_MAX before the cast.
        w.idlePolls = static_cast<int>(
            std::min<std::uint64_t>(static_cast<std::uint64_t>(w.idlePolls) + polls, INT_MAX));
        return w;
    }

    // Only runs of variable data pass runBytes; heads, names and other records get the plain idle
    // wait.
    void read(ChildProcess& child, void* to, std::uint64_t n, std::uint64_t runBytes = 0)
    {
        child.ReadExactly(
            to, static_cast<std::size_t>(n), "pipe read error", waitFor(runBytes), true);
    }

    // The next frame's head; the progress the reader reports on its way is taken here.
    rp::FrameHead head(ChildProcess& child)
    {
        for (;;) {
            rp::FrameHead h {};
            read(child, &h, sizeof h);
            if (h.magic != rp::kFrameMagic)
                throw OutOfStep {};
            if (h.kind != rp::kProgress) {
                // Any other frame ends the check, so a later failure is charged to the variable
                // being read.
                checking_ = -1;
                return h;
            }
            rp::ProgressHead p {};
            // Before the listing there are no names that a progress index could refer to.
            if (!listed_ || h.length != sizeof p)
                throw OutOfStep {};
            read(child, &p, sizeof p);
            // -1 is valid and means that no variable is being checked; with 3 names the range is
            // -1 to 2.
            if (p.index < -1 || p.index >= static_cast<std::int64_t>(names_.size()))
                throw OutOfStep {};
            // Set before anything else is done, so that a reader ending right after this frame is
            // charged with this variable.
            checking_ = p.index;
            if (p.index < 0)
                continue;
            std::string what = "checking " + names_[static_cast<std::size_t>(p.index)] + " ("
                + std::to_string(p.index + 1) + " of " + std::to_string(names_.size()) + ")";
            if (p.chunks > 0)
                what += ", " + std::to_string(p.chunks) + " chunks";
            showProgress(what);
        }
    }

    // Kind and length must both match exactly: body has room for just bytes, and a remainder left
    // in the pipe would be taken for the next head.
    void frame(ChildProcess& child, rp::FrameKind kind, void* body, std::size_t bytes)
    {
        const rp::FrameHead h = head(child);
        if (h.kind != kind || h.length != bytes)
            throw OutOfStep {};
        read(child, body, bytes);
    }

    // The listing: No when the file can't be read at all (outcome says why), Changed when a
    // reader started again lists it otherwise.
    Listed listing(ChildProcess& child, MatReaderOutcome& outcome)
    {
        const rp::FrameHead h = head(child);
        rp::ListingHead listing {};
        if (h.kind != rp::kListing || h.length < sizeof listing)
            throw OutOfStep {};
        read(child, &listing, sizeof listing);
        if (listing.error != rp::kListed) {
            // A listing that reports an error carries no names, so nothing may follow its head.
            if (h.length != sizeof listing
                || (listing.error != rp::kCanNotOpen && listing.error != rp::kCanNotList))
                throw OutOfStep {};
            outcome.kind = listing.error == rp::kCanNotOpen ? MatReaderOutcome::CanNotOpen
                                                            : MatReaderOutcome::CanNotList;
            outcome.reason = replyText(listing.reason, sizeof listing.reason);
            return Listed::No;
        }
        constexpr std::uint64_t kMostName = veskar::kNameCopyBytes - 1;
        // Each name takes a 4-byte length and at most kMostName bytes, which bounds the frame
        // before any name is read.
        if (listing.count < 0
            || h.length - sizeof listing > std::uint64_t(listing.count) * (4 + kMostName))
            throw OutOfStep {};
        std::vector<std::string> names;
        std::uint64_t left = h.length - sizeof listing;
        for (std::int32_t i = 0; i < listing.count; ++i) {
            std::uint32_t n = 0;
            if (left < sizeof n)
                throw OutOfStep {};
            read(child, &n, sizeof n);
            left -= sizeof n;
            // Checked before the string is allocated and before left is reduced, which therefore
            // can't wrap below zero.
            if (n > kMostName || n > left)
                throw OutOfStep {};
            std::string name(n, '\0');
            read(child, name.data(), n);
            left -= n;
            names.push_back(std::move(name));
        }
        if (left != 0)
            throw OutOfStep {};
        // The first listing fixes names_ for the whole read, and the sink hears of it once. Later
        // readers must give the same names in the same order, since indexes are all that links
        // them.
        if (!listed_) {
            names_ = std::move(names);
            listed_ = true;
            outcome.unlisted = listing.unlisted;
            sink_.Listed(static_cast<int>(names_.size()));
        } else if (names != names_) {
            // A reader started again lists the same file otherwise: it changed meanwhile.
            const std::string reason = "not read: the file changed while it was read";
            for (std::size_t i = next_; i < names_.size(); ++i)
                refuse(i, reason);
            next_ = names_.size();
            // outcome.kind stays Read: what the sink got before is kept, and the rest was refused
            // one by one.
            return Listed::Changed;
        }
        return Listed::Yes;
    }

    // Variable index: its header and, when it has any, its data. False when the sink
    // stopped the read.
    bool variable(ChildProcess& child, std::size_t index)
    {
        rp::VariableHead v {};
        frame(child, rp::kVariable, &v, sizeof v);
        // Variables must come in list order with none left out, beginning at the index the request
        // asked for.
        if (v.index != static_cast<std::int64_t>(index) || (v.refused != 0 && v.refused != 1)
            || v.dimensionCount < 0)
            throw OutOfStep {};
        if (v.refused) {
            if (v.dataBytes != 0)
                throw OutOfStep {};
            // For a variable skipped on request, the stored reason of the earlier failure goes
            // before the reader's own text.
            const auto skipped = skipped_.find(index);
            refuse(index, skipped != skipped_.end() ? skipped->second : replyText(v.text, sizeof v.text));
            return true;
        }
        if (skipped_.count(index))
            throw OutOfStep {}; // a variable not to be looked at
        MatReaderVariable out;
        out.index = v.index;
        out.name = names_[index];
        out.classId = v.classId;
        out.complex = v.complexFlag != 0;
        out.dimensionCount = v.dimensionCount;
        std::uint64_t bytes = ElementBytes(v.classId, out.complex);
        // out.sizes holds six dimensions. A variable with more, or of another class, still goes to
        // the sink, but without data.
        const bool usable = bytes > 0 && v.dimensionCount <= 6;
        for (int d = 0; d < 6 && d < v.dimensionCount; ++d) {
            out.sizes[d] = v.sizes[d];
            // The size is worked out here to check the reader's figure: a real double of 3 x 4
            // gives 8 * 3 * 4 = 96 bytes. A zero dimension gives 0.
            if (usable && __builtin_mul_overflow(bytes, v.sizes[d], &bytes))
                throw OutOfStep {};
        }
        // What the reader sends is what the header says, and no more.
        if (v.dataBytes != (usable && withData_ ? bytes : 0))
            throw OutOfStep {};
        out.dataBytes = v.dataBytes;
        void* buffer = sink_.Begin(out);
        // Null is a normal answer for a variable without data; with data it makes run() end as
        // Stopped.
        if (out.dataBytes > 0 && !buffer)
            return false;
        if (out.dataBytes > 0) {
            std::uint64_t got = 0;
            auto* to = static_cast<unsigned char*>(buffer);
            for (;;) {
                const rp::FrameHead h = head(child);
                if (h.kind == rp::kData) {
                    // got never exceeds dataBytes, so the subtraction can't wrap, and no run can
                    // write past the sink's buffer.
                    if (h.length > out.dataBytes - got)
                        throw OutOfStep {};
                    showProgress("reading " + out.name);
                    read(child, to + got, h.length, h.length);
                    got += h.length;
                    continue;
                }
                rp::DoneHead done {};
                if (h.kind != rp::kDone || h.length != sizeof done)
                    throw OutOfStep {};
                read(child, &done, sizeof done);
                // The reader itself reports that the data can't be read, perhaps after sending
                // part of it. It is still in step, so it is kept and no failure is counted.
                if (done.failed) {
                    refuse(index, replyText(done.text, sizeof done.text));
                    return true;
                }
                if (got != out.dataBytes)
                    throw OutOfStep {};
                break;
            }
        }
        // A variable without data gets here straight after Begin(), with no done frame awaited.
        sink_.Loaded(out);
        return true;
    }

    void refuse(std::size_t index, const std::string& reason)
    {
        sink_.Refused(index < names_.size() ? names_[index] : std::string(), reason);
    }

    // "its reader", or where the text does not go with the file's path: "the reader of PATH".
    std::string readerText(bool ofTheFile) const
    {
        // Before the listing the reason ends up in the outcome, which the caller prints after the
        // path; later it goes to the sink with just a variable's name, so the text has to name the
        // file.
        return ofTheFile ? "its reader" : "the reader of " + path_;
    }

    // A reader that failed, in words.
    std::string failureText(ChildProcess& child, const std::string& what, bool ofTheFile)
    {
        const std::string reader = readerText(ofTheFile);
        if (what == "pipe timeout") {
            const ChildWaitLimits& w = settings_.limits.wait;
            // Tells the configured idle wait, without the time added for a run of data. It is
            // rounded up to seconds: 50 ms * 250 polls = 12500 ms gives 13 s.
            const long long ms = static_cast<long long>(w.pollMs) * w.idlePolls;
            return reader + " gave no answer for " + std::to_string((ms + 999) / 1000) + " s";
        }
        // A reader found ended is reaped by then, so its end is known at once.
        const std::string end = child.EndText();
        if (end.rfind("signal", 0) == 0)
            return reader + " ended on " + end;
        if (!end.empty())
            return reader + " ended with " + end;
        // No end is known for the child, so the text of the pipe error has to do.
        return reader + " failed: " + what;
    }

    const std::string path_;
    const bool withData_;
    // Not owned; it must outlive the read.
    MatReaderSink& sink_;
    // A copy, so changing matReaderSettings() during a read affects only later ones.
    const MatReaderSettings settings_;
    std::vector<std::string> names_;
    bool listed_ = false;
    // The first variable not yet delivered or refused; it never goes back.
    std::size_t next_ = 0;
    // The variable the reader checks now (-1: none), and those a reader ended on while it
    // checked them, with the reason.
    std::int64_t checking_ = -1;
    // Keyed by index into names_; being ordered, it puts the indexes into the request in ascending
    // order.
    std::map<std::size_t, std::string> skipped_;
    // Runs across restarts, so the status delay counts from the start of the whole read.
    const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point shown_ {};
};

} // namespace

// One instance for the whole program, made at the first call; changes through the reference hold
// for reads started afterwards.
MatReaderSettings& matReaderSettings()
{
    static MatReaderSettings settings;
    return settings;
}

std::string DefaultMatReader()
{
    return host().appPath(Host::Path::ProgramFolder) + "/files/matlab/veskar_reader";
}

// Returns when the read is over; the sink's methods are called from within this call.
MatReaderOutcome ReadThroughMatReader(const std::string& path, bool withData, MatReaderSink& sink)
{
    return Session(path, withData, sink).run();
}

} // namespace qv
