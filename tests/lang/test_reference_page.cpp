// The language reference page written from the built-in table: every call form names each
// argument from the table, and the direction line lists the forms the interpreter reads,
// each of which selects the axis the line says.

#include "tests/lang/lang_fixture.h"
#include "tests/support/peer.h"

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace qv::test {
namespace {

// Runs make_reference over a template holding only the marker; the page, or "" on failure.
std::string WrittenReference()
{
    TempDir dir;
    const std::string in = (dir / "page.in").string(), out = (dir / "page.htm").string();
    std::ofstream(in) << "<html>\n<!-- built-in entries -->\n</html>\n";
    std::string tool = QV_MAKE_REFERENCE;
    std::string inArg = in, outArg = out;
    char* argv[] = {tool.data(), inArg.data(), outArg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv, environ) != 0)
        return {};
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    std::ifstream page(out);
    return std::string(std::istreambuf_iterator<char>(page), {});
}

std::string Unescaped(std::string text)
{
    for (std::size_t at = 0; (at = text.find("&quot;", at)) != std::string::npos;)
        text.replace(at, 6, "\"");
    return text;
}

TEST(ReferencePage, CallFormsNameEveryArgumentFromTheTable)
{
    const std::string page = Unescaped(WrittenReference());
    ASSERT_FALSE(page.empty());
    const std::regex sig("<p class=\"sig\"><code>([^<]*)</code>");
    std::map<std::string, std::string> forms;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), sig); it != std::sregex_iterator();
         ++it) {
        const std::string form = (*it)[1];
        EXPECT_FALSE(std::regex_search(form, std::regex("\\barg[0-9]"))) << form;
        forms[form.substr(0, form.find('('))] = form;
    }
    EXPECT_EQ(forms["reshape"], "reshape(d0, x, [y], [z], [t], [u], [v])");
    EXPECT_EQ(forms["gather"], "gather(\"xyzt\", d0, init, [i1], [i2], [i3], [i4], [i5], [i6])");
    EXPECT_EQ(forms["scatter"], "scatter(\"xyzt\", d0, init, [i1], [i2], [i3], [i4], [i5], [i6])");
    EXPECT_EQ(forms["cat"], "cat(\"xyzt\", d0, d1)");
}

class ReferenceDirections : public LangTest {};

// The one-axis direction line names letters, digits, "a" and numbers; each selects its axis.
TEST_F(ReferenceDirections, EveryListedFormSelectsItsAxis)
{
    const std::string page = Unescaped(WrittenReference());
    const std::size_t entry = page.find("id=\"fn-cat\"");
    ASSERT_NE(entry, std::string::npos);
    const std::size_t at = page.find("<p>Direction: ", entry);
    ASSERT_NE(at, std::string::npos);
    const std::string line = page.substr(at, page.find("</p>", at) - at);
    for (const char* form : {"\"x\"", "\"y\"", "\"z\"", "\"t\"", "\"u\"", "\"v\"", "\"1\"", "\"6\"",
             "\"a\"", "0 for every axis", "1 to 6"})
        EXPECT_NE(line.find(form), std::string::npos) << form << " in " << line;

    // A 1 x 1 x ... array joined to itself along the selected axis doubles that axis only.
    Make("p", kTypeR4, {1}, {5});
    const struct {
        const char* direction;
        int axis;
    } forms[] = {
        {"\"x\"", 0}, {"\"y\"", 1}, {"\"z\"", 2}, {"\"t\"", 3}, {"\"u\"", 4}, {"\"v\"", 5},
        {"\"1\"", 0}, {"\"2\"", 1}, {"\"4\"", 3}, {"\"6\"", 5}, {"\"a\"", 0},
        {"1", 0}, {"3", 2}, {"5", 4}, {"6", 5}, {"0", 0},
    };
    for (const auto& f : forms) {
        const RunOutcome o = Run(std::string("cat(") + f.direction + ", p, p)");
        ASSERT_EQ(o.status, 0) << f.direction << ": " << o.line;
        std::vector<std::uint64_t> shape(6, 1);
        shape[std::size_t(f.axis)] = 2;
        EXPECT_EQ(o.shape(), shape) << f.direction;
    }
}

} // namespace
} // namespace qv::test
