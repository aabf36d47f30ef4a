// Initialiser lists with members that have no elements, in every place of a line: a list
// form's value is what concatenating its members gives (an empty member adds nothing, an
// empty list is an empty array), whatever makes the empty member and wherever the list
// stands: assigned, inside another list, as a built-in's argument or a script's.

#include "tests/lang/lang_fixture.h"

#include <cstdio>

namespace qv::test {
namespace {

class EmptyListTest : public ScriptLangTest {
protected:
    EmptyListTest() { Script("pass.txt", "script (d, s) { d = s; }\n"); }
};

// Ways of making an array without elements; prefix runs before the line.
struct Generator {
    const char* prefix;
    const char* text;
    bool complex;
};

// A list form over E (the empty member) and a = 0, 1, 2, and the values it must give.
struct Form {
    const char* text; // E stands for the generator
    std::vector<double> values;
};

std::string expand(const char* form, const char* generator)
{
    std::string out;
    for (const char* p = form; *p; ++p)
        if (*p == 'E')
            out += std::string("(") + generator + ")";
        else
            out += *p;
    return out;
}

// The values as ValuesOf gives them: complex results as re, im pairs.
std::vector<double> asStored(const std::vector<double>& values, bool complex)
{
    if (!complex)
        return values;
    std::vector<double> out;
    for (double v : values) {
        out.push_back(v);
        out.push_back(0);
    }
    return out;
}

// printf("", x) of real values: each value as %g followed by ", ", then the line end.
std::string printed(const std::vector<double>& values)
{
    std::string out;
    char text[64];
    for (double v : values) {
        std::snprintf(text, sizeof text, "%g, ", v);
        out += text;
    }
    return out + "\r\n";
}

TEST_F(EmptyListTest, ListsWithEmptyMembersGiveTheConcatenationOfTheirMembers)
{
    const Generator generators[] = {
        { "", "select(a > 99, a)", false },
        { "", "-select(a > 99, a)", false },
        { "", "select(a > 99, iq(a, a))", true },
        { "", "{select(a > 99, a)}", false },
        { "", "x{select(a > 99, a), select(a > 99, a)}", false },
        { "", "_x{select(a > 99, a), n}", false },
        { "", "select({0, 0, 0}, a)", false },
        { "", "n", false },
        { "e = select(a > 99, a); ", "e", false },
    };
    const std::vector<double> a { 0, 1, 2 };
    const Form forms[] = {
        { "{E, E}", {} },
        { "{a, E}", a },
        { "{E, a}", a },
        { "x{a, {E, E}, a}", { 0, 1, 2, 0, 1, 2 } },
        { "_x{E, a, E}", a },
        { "{a, E, a,}", { 0, 1, 2, 0, 1, 2 } },
        { "_{{E, a}, E, a}", { 0, 0, 1, 1, 2, 2 } },
    };
    for (const Generator& g : generators) {
        for (const Form& f : forms) {
            const std::string list = expand(f.text, g.text);
            const ElementType type = g.complex ? kTypeComplexR4 : kTypeR4;
            // Where the list stands, and what c holds afterwards: the list's values with
            // those of its neighbours.
            auto with = [&](std::vector<double> before, std::vector<double> after) {
                before.insert(before.end(), f.values.begin(), f.values.end());
                before.insert(before.end(), after.begin(), after.end());
                return before;
            };
            const struct {
                std::string line;
                std::vector<double> values;
            } places[] = {
                { "c = " + list + ";", f.values },
                { "c = {" + list + ", 9};", with({}, { 9 }) },
                { "c = x{{9}, " + list + "};", with({ 9 }, {}) },
                { "c = {{8}, {" + list + ", 9}};", with({ 8 }, { 9 }) },
                { "pass.txt(c, " + list + ");", f.values },
                { "c = " + list + "; d = {7}; c = x{c, d};", with({}, { 7 }) },
            };
            for (const auto& place : places) {
                Ramp("a", 3);
                Make("n", kTypeR4, { 0 }, {});
                const std::string line = g.prefix + place.line;
                SCOPED_TRACE(line);
                RunOutcome o = Run(line);
                ASSERT_EQ(o.status, 0) << o.line;
                COstData* c = space_.FindData("c");
                ASSERT_NE(c, nullptr);
                EXPECT_EQ(c->GetType(), type);
                EXPECT_EQ(c->GetRes(0), place.values.size());
                for (int axis = 1; axis < 6; ++axis)
                    EXPECT_EQ(c->GetRes(axis), 1u) << axis;
                EXPECT_EQ(ValuesOf(*c), asStored(place.values, g.complex));
                for (const char* name : { "c", "d", "e" })
                    space_.DelData(name);
            }

            // As the argument of a built-in that prints it (the other argument still counted).
            if (!g.complex) {
                Ramp("a", 3);
                Make("n", kTypeR4, { 0 }, {});
                host_.history.clear();
                const std::string line = std::string(g.prefix) + "printf(\"\", " + list + ");";
                RunOutcome o = Run(line);
                if (f.values.empty()) {
                    // Built-ins take no array without elements (the call's own check).
                    EXPECT_EQ(o.line, "CallFunction() returned 'null input data set' at: ');'")
                        << line;
                } else {
                    ASSERT_EQ(o.status, 0) << line << ": " << o.line;
                    EXPECT_EQ(host_.historyLog(), printed(f.values)) << line;
                }
                space_.DelData("e");
            }
        }
    }
}

// A list with no members at all is refused; NumPy's concatenate refuses one too.
TEST_F(EmptyListTest, AListWithoutMembersFailsAndLeavesTheLineClean)
{
    RunOutcome o = Run("c = {};");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.message, "internal error, invalid stack");
    EXPECT_FALSE(o.message.empty());
}

} // namespace
} // namespace qv::test
