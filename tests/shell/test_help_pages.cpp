// The help pages: the help commands hand the page to the desktop through a recording
// opener; the shipped pages exist where the program looks for them, parse strictly, keep
// their links and anchors, and the language reference has an entry for every row of the
// built-in function table.

#include "tests/shell/shell_fixture.h"

#include "lang/functions.h"
#include "resources/command_ids.h"
#include "shell/app.h"
#include "shell/app_paths.h"
#include "shell/help_opener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <cstring>
#include <fstream>
#include <map>
#include <set>

namespace qv::test {
namespace {

// ---------------------------------------------------------------- the help commands

class HelpCommands : public ShellFixture {
protected:
    void SetUp() override { ASSERT_TRUE(start()); }
};

TEST_F(HelpCommands, EachCommandOpensItsPageFromTheProgramFolder)
{
    struct Case {
        int command;
        const char* page;
    };
    for (const Case c : { Case { CmdHelpQuilvar, "quilvar_help/quilvar.htm" },
             Case { CmdHelpFramework, "help/ostrel.htm" } }) {
        SCOPED_TRACE(c.page);
        openedFiles.clear();
        const std::string folder = COstrelApp::Instance()->helpWorkingFolder;
        ASSERT_TRUE(frame().RunCommand(c.command));
        ASSERT_EQ(openedFiles.size(), 1u);
        EXPECT_EQ(openedFiles[0], folder + "/" + c.page);
        EXPECT_NE(historyText().find(folder + "\n" + c.page), std::string::npos) << historyText();
        EXPECT_EQ(frame().StatusPaneText(0), "starting browser");
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(HelpCommands, NoHandlerWarnsAndClearsTheStatusButKeepsTheHistory)
{
    openerAnswer = false;
    ASSERT_TRUE(frame().RunCommand(CmdHelpQuilvar));
    // The message names the page in full, for the user to open it by hand.
    const std::string folder = COstrelApp::Instance()->helpWorkingFolder;
    EXPECT_EQ(messages,
        std::vector<std::string> {
            "could not open html help\n" + folder + "/quilvar_help/quilvar.htm" });
    EXPECT_EQ(frame().StatusPaneText(0), "");
    EXPECT_NE(historyText().find("quilvar_help/quilvar.htm"), std::string::npos);
}

// A page is handed over only when it is a file in a known folder.
TEST(HelpOpener, OnlyExistingFilesReachTheOpener)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "help" / "sub.htm");
    std::ofstream(dir / "help" / "page.htm") << "<html/>";
    std::vector<std::string> asked;
    const FileOpener previous = setFileOpener([&](const QString& path) {
        asked.push_back(path.toStdString());
        return true;
    });
    const QString folder = QString::fromStdString((dir / "help").string());
    EXPECT_FALSE(openHelpFile(folder, "missing.htm"));
    EXPECT_FALSE(openHelpFile(folder, "sub.htm")); // a folder, not a page
    EXPECT_FALSE(openHelpFile("", "page.htm"));
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(openHelpFile(folder, "page.htm"));
    EXPECT_EQ(asked, std::vector<std::string> { (dir / "help" / "page.htm").string() });
    setFileOpener(previous);
}

// ---------------------------------------------------------------- the shipped pages

// The folders the program looks in, by the program's own path rules.
AppPaths shippedPaths()
{
    return makeAppPaths(executableFolder(), "");
}

QStringList shippedPages()
{
    const AppPaths p = shippedPaths();
    QStringList pages;
    for (const std::string& folder : { p.helpFolder, p.programFolder + "/quilvar_help" })
        for (const QFileInfo& f : QDir(QString::fromStdString(folder)).entryInfoList({ "*.htm" }))
            pages << f.absoluteFilePath();
    return pages;
}

// One page read as XML: the strict parse of the HTML, its ids, its links, and its function
// entries (the name in the heading of each "fn" block and the names listed in the block).
struct Page {
    QString error;
    std::set<QString> ids;
    std::vector<QString> links;
    std::set<QString> entries, listed;
};

Page readPage(const QString& path)
{
    Page page;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        page.error = "cannot read";
        return page;
    }
    QXmlStreamReader xml(&file);
    std::vector<QString> open; // the elements open at the reader's position
    std::size_t entryDepth = 0; // depth of the open "fn" block, 0 outside one
    bool headingTaken = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto a = xml.attributes();
            if (a.hasAttribute("id"))
                page.ids.insert(a.value("id").toString());
            for (const char* attr : { "href", "src" })
                if (a.hasAttribute(attr))
                    page.links.push_back(a.value(attr).toString());
            if (entryDepth && xml.name() == u"code") {
                const bool heading = open.back() == "h3";
                const QString text = xml.readElementText(); // reads past its end
                if (heading && !headingTaken)
                    page.entries.insert(text);
                else
                    page.listed.insert(text);
                headingTaken = headingTaken || heading;
                continue;
            }
            open.push_back(xml.name().toString());
            if (xml.name() == u"div" && a.value("class") == u"fn") {
                entryDepth = open.size();
                headingTaken = false;
            }
        } else if (xml.isEndElement()) {
            if (open.size() == entryDepth)
                entryDepth = 0;
            if (!open.empty())
                open.pop_back();
        }
    }
    if (xml.hasError())
        page.error = QString("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
    return page;
}

TEST(ShippedHelp, EveryPageTheProgramAsksForIsShipped)
{
    const AppPaths p = shippedPaths();
    for (const char* page : { kProgramHelpPage, kFrameworkHelpPage })
        EXPECT_TRUE(QFileInfo(QString::fromStdString(p.helpWorkingFolder + "/" + page)).isFile())
            << page;
    // The pages of the wave-inversion pages; the inversion tests press F1 on each.
    for (const char* page : { "wave_data.htm", "wave_parameters.htm", "wave_filters.htm",
             "wave_unwrap.htm", "wave_lfe.htm" })
        EXPECT_TRUE(QFileInfo(QString::fromStdString(p.helpFolder + "/" + page)).isFile()) << page;
}

TEST(ShippedHelp, PagesParseAndEveryLinkAndAnchorResolves)
{
    const QStringList pages = shippedPages();
    ASSERT_GE(pages.size(), 7);
    std::map<QString, Page> read;
    for (const QString& path : pages)
        read[path] = readPage(path);
    for (const auto& [path, page] : read) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(page.error.isEmpty()) << page.error.toStdString();
        for (const QString& link : page.links) {
            // Every link stays inside the shipped pages, so the help works offline.
            ASSERT_FALSE(link.contains(':')) << link.toStdString();
            const QString file = link.section('#', 0, 0);
            const QString anchor = link.section('#', 1);
            const QString target = file.isEmpty()
                ? path
                : QFileInfo(QFileInfo(path).dir(), file).canonicalFilePath();
            ASSERT_FALSE(target.isEmpty()) << "missing file: " << link.toStdString();
            if (anchor.isEmpty())
                continue;
            if (!read.count(target))
                read[target] = readPage(target);
            EXPECT_TRUE(read[target].ids.count(anchor)) << "missing anchor: " << link.toStdString();
        }
    }
}

TEST(ShippedHelp, ReferenceHasAnEntryForEveryBuiltIn)
{
    const Page page = readPage(QString::fromStdString(shippedPaths().helpFolder + "/ostrel.htm"));
    ASSERT_TRUE(page.error.isEmpty()) << page.error.toStdString();
    ASSERT_FALSE(page.entries.empty());
    for (int i = 0; i < eval_function_count; ++i) {
        const EvalFunc& f = eval_functions[i];
        const QString name = QString::fromLatin1(f.name, int(strnlen(f.name, sizeof f.name)));
        // A row with a description, a direction or no handler (an operator) is a base row
        // with an entry of its own; a per-axis row is at least named in its base's entry.
        if (f.help || f.dirKind != kDirNone || !f.handler)
            EXPECT_TRUE(page.entries.count(name)) << name.toStdString();
        else
            EXPECT_TRUE(page.entries.count(name) || page.listed.count(name)) << name.toStdString();
    }
}

} // namespace
} // namespace qv::test
