// Scripts that free what they were given: a formal name stands for the caller's array, and
// when that array is deleted (free, catmd, a bare script's clean-up) the name loses it, so a
// later use fails with its reason instead of reaching a deleted array. Run in the sanitizer
// build as well, where any such reach is reported.

#include "tests/lang/lang_fixture.h"

#include <set>

namespace qv::test {
namespace {

using Names = std::set<std::string>;

class FreeAliasTest : public ScriptLangTest {
protected:
    FreeAliasTest()
    {
        Script("fr3.txt", "script (d) { free(d); d[0] = 1; }\n");
        Script("fa.txt", "script (d, s) { free(d); s = s + 1; }\n");
        Script("outer.txt", "script (d) {\n  inner.txt(d);\n  d[0] = 5;\n}\n");
        Script("outer2.txt", "script (d, s) {\n  inner.txt(d);\n  s = s * 2;\n}\n");
        Script("inner.txt", "script (e) { free(e); }\n");
        Script("cm.txt", "script (lo, hi) {\n  c = catmd(\"x\", lo, hi);\n  lo = c;\n}\n");
        Script("cm2.txt", "script (r, lo, hi) { r = catmd(\"x\", lo, hi); }\n");
        Script("pe.txt", "script (d) {\n  lines.txt;\n  d = {4, 5};\n}\n");
        Script("lines.txt", "qa = 1;\n");
    }

    // a = 0, 1, 2 and b = 7, 9.
    void arrays()
    {
        Ramp("a", 3);
        Make("b", kTypeR4, { 2 }, { 7, 9 });
    }

    // Runs line, which must fail in file with message, and leave the global names after.
    RunOutcome expectFailure(
        const std::string& line, const char* file, const char* message, const Names& after)
    {
        RunOutcome o = Run(line);
        EXPECT_EQ(o.status, 1) << line;
        EXPECT_EQ(o.file, file) << line;
        EXPECT_EQ(o.message, message) << line;
        EXPECT_EQ(names(), after) << line;
        return o;
    }

    // The names of the global space; every entry has a type and none is an alias.
    std::set<std::string> names()
    {
        std::set<std::string> out;
        for (int i = 0; i < space_.GetCount(); ++i) {
            COstData* d = space_.GetListItem(i);
            EXPECT_EQ(d->GetAlias(), nullptr) << d->GetName();
            EXPECT_FALSE(d->IsFreedAlias()) << d->GetName();
            EXPECT_TRUE(qv::IsValidType(d->GetType())) << d->GetName();
            out.insert(d->GetName());
        }
        return out;
    }
};

TEST_F(FreeAliasTest, FreeingAFormalsArrayEndsItsLaterUseWithAReason)
{
    arrays();
    RunOutcome o = expectFailure("fr3.txt(a);", "fr3.txt", "d: its array was freed", { "b" });
    EXPECT_EQ(o.function, "Lex()");
    EXPECT_EQ(o.text.substr(0, 9), "d[0] = 1;");
    EXPECT_EQ(ValuesOf(*space_.FindData("b")), (std::vector<double> { 7, 9 }));

    // A copy passed: the copy goes, the array it was made from stays as it was.
    expectFailure("x = b; fr3.txt(x);", "fr3.txt", "d: its array was freed", { "b" });
    EXPECT_EQ(ValuesOf(*space_.FindData("b")), (std::vector<double> { 7, 9 }));
}

TEST_F(FreeAliasTest, TheOtherFormalsKeepTheirArraysUnlessTheyNameTheFreedOne)
{
    arrays();
    RunOutcome o = Run("fa.txt(a, b);");
    ASSERT_EQ(o.status, 0) << o.line;
    EXPECT_EQ(names(), (Names { "b" }));
    EXPECT_EQ(ValuesOf(*space_.FindData("b")), (std::vector<double> { 8, 10 }));

    // Both formals stand for b: the second loses it with the first.
    expectFailure("fa.txt(b, b);", "fa.txt", "s: its array was freed", {});
}

TEST_F(FreeAliasTest, AnArrayTwoNestedScriptsStandForGoesFromBoth)
{
    arrays();
    // The inner script frees it; the outer one then uses its own name for it.
    expectFailure("outer.txt(a);", "outer.txt", "d: its array was freed", { "b" });

    // Without a later use the call succeeds; the other argument works on.
    Ramp("a", 3);
    RunOutcome o = Run("outer2.txt(a, b); c = b + 1;");
    ASSERT_EQ(o.status, 0) << o.line;
    EXPECT_EQ(names(), (Names { "b", "c" }));
    EXPECT_EQ(ValuesOf(*space_.FindData("c")), (std::vector<double> { 15, 19 }));
}

TEST_F(FreeAliasTest, CatmdOverAliasedMembersFreesThemAndTheirNames)
{
    Make("d0", kTypeR4, { 2 }, { 1, 2 });
    Make("d1", kTypeI2, { 1 }, { 3 });
    Make("d2", kTypeR4, { 3 }, { 4, 5, 6 });
    Make("z", kTypeR4, { 1 }, { 9 });
    // The join goes to a local name; the first formal then has nothing left.
    expectFailure("cm.txt(d0, d2);", "cm.txt", "lo: its array was freed", { "z" });

    // The join to the caller's new name (sorting after the range) stays.
    Make("d0", kTypeR4, { 2 }, { 1, 2 });
    Make("d1", kTypeI2, { 1 }, { 3 });
    Make("d2", kTypeR4, { 3 }, { 4, 5, 6 });
    RunOutcome o = Run("cm2.txt(res, d2, d0);");
    ASSERT_EQ(o.status, 0) << o.line;
    EXPECT_EQ(names(), (Names { "res", "z" }));
    EXPECT_EQ(ValuesOf(*space_.FindData("res")), (std::vector<double> { 4, 5, 6, 3, 1, 2 }));
}

TEST_F(FreeAliasTest, ANewNameInsideTheRangeOfCatmIsNoMember)
{
    Make("a", kTypeR4, { 2 }, { 1, 2 });
    Make("d", kTypeR4, { 1 }, { 3 });
    // c sorts between a and d and has no value until the line assigns it.
    RunOutcome o = Run("c = catm(\"x\", a, d);");
    ASSERT_EQ(o.status, 0) << o.line;
    EXPECT_EQ(ValuesOf(*space_.FindData("c")), (std::vector<double> { 1, 2, 3 }));
    // Now c has a value and is a member; the new b is none and survives the free.
    o = Run("b = catmd(\"x\", d, a);");
    ASSERT_EQ(o.status, 0) << o.line;
    EXPECT_EQ(names(), (Names { "b" }));
    EXPECT_EQ(ValuesOf(*space_.FindData("b")), (std::vector<double> { 3, 1, 2, 3, 1, 2 }));
}

TEST_F(FreeAliasTest, ABareScriptInsideACallLeavesTheCallersNewNames)
{
    // fresh has no value while pe.txt runs lines.txt; it keeps its place for the assignment.
    RunOutcome o = Run("pe.txt(fresh);");
    ASSERT_EQ(o.status, 0) << o.line;
    EXPECT_EQ(names(), (Names { "fresh", "qa" }));
    EXPECT_EQ(ValuesOf(*space_.FindData("fresh")), (std::vector<double> { 4, 5 }));
}

TEST_F(FreeAliasTest, FreeDeletesTheArgumentItselfNotAnArrayOfTheSameName)
{
    Make("t", kTypeR4, { 1 }, { 1 });
    // A script without formals sees only its own names: its t is no global array, and the
    // caller's t of the same name stays.
    Script("own.txt", "script () { t = 5; free(t); }\n");
    RunOutcome o = Run("own.txt();");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.function, "free()");
    EXPECT_EQ(o.message, "could not find data");
    EXPECT_EQ(names(), (Names { "t" }));
    EXPECT_EQ(ValuesOf(*space_.FindData("t")), (std::vector<double> { 1 }));
}

// Deleting a linked array cuts every link to it; a deleted alias leaves its array alone.
TEST(AliasLinks, DeletingEitherSideLeavesNoLinkBehind)
{
    CDataSpace space, local;
    COstData* target = space.NewData(kTypeR4, 2, 1, 1, 1, 1, 1, "target");
    COstData* one = local.NewData("one");
    COstData* two = local.NewData("two");
    one->SetAlias(target);
    two->SetAlias(target);
    EXPECT_EQ(one->FollowAlias(), target);
    EXPECT_EQ(target->IsAliasedFrom(&local), 1);
    EXPECT_EQ(target->IsAliasedFrom(&space), 0);

    local.DelData(two);
    EXPECT_EQ(target->IsAliasedFrom(&local), 1);
    space.DelData(target);
    EXPECT_EQ(one->GetAlias(), nullptr);
    EXPECT_TRUE(one->IsFreedAlias());
    EXPECT_EQ(local.FindData("one"), one);

    // A new link clears the mark; a copy is a link of its own.
    COstData* other = space.NewData(kTypeR4, 1, 1, 1, 1, 1, 1, "other");
    one->SetAlias(other);
    EXPECT_FALSE(one->IsFreedAlias());
    {
        COstData copy(*one);
        EXPECT_EQ(copy.GetAlias(), other);
    }
    space.DelData(other);
    EXPECT_EQ(one->GetAlias(), nullptr);
}

} // namespace
} // namespace qv::test
