// Writes the language reference page: the hand-written page with one entry per row of the
// built-in function table put in place of the marker line, so the reference lists exactly
// the functions the interpreter knows.
//
//   make_reference TEMPLATE OUTPUT
//
// The template must hold the anchors "operators" and "matrix", which the operator rows
// without help lines point to.

#include "lang/functions.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kMarker = "<!-- built-in entries -->";

std::string NameOf(const EvalFunc& f)
{
    return std::string(f.name, strnlen(f.name, sizeof f.name));
}

std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// An anchor for a name: letters, digits and '_' stay, anything else becomes "x" and its
// code in hex ("=" gives "fn-x3d").
std::string Anchor(const std::string& name)
{
    std::string id = "fn-";
    static const char* hex = "0123456789abcdef";
    for (unsigned char c : name) {
        if (std::isalnum(c) || c == '_')
            id += char(c);
        else {
            id += 'x';
            id += hex[c >> 4];
            id += hex[c & 15];
        }
    }
    return id;
}

// Whether row r is a per-axis row of the direction row b: no direction and no help of its
// own, one argument fewer, and named after b with an axis letter ("catz" after "cat",
// "ccorrt" after "ccorr1d").
bool IsAxisRow(const EvalFunc& b, const EvalFunc& r)
{
    if (b.dirKind != kDirAxis && b.dirKind != kDirRadial)
        return false;
    if (r.dirKind != kDirNone || r.help || r.minArgs != b.minArgs - 1 || r.maxArgs != b.maxArgs - 1)
        return false;
    const std::string base = NameOf(b), name = NameOf(r);
    if (name.size() < 2 || !std::strchr("xyztuvrs", name.back()))
        return false;
    return base.compare(0, name.size() - 1, name, 0, name.size() - 1) == 0;
}

struct Entry {
    int row = 0;
    std::vector<int> axisRows;
};

std::vector<Entry> Entries()
{
    std::vector<Entry> entries;
    for (int i = 0; i < eval_function_count; ++i) {
        if (!entries.empty()) {
            const EvalFunc& base = eval_functions[entries.back().row];
            if (IsAxisRow(base, eval_functions[i])) {
                entries.back().axisRows.push_back(i);
                continue;
            }
        }
        entries.push_back({ i, {} });
    }
    return entries;
}

// The direction forms the interpreter reads (its axis tests): a text naming axes by letter
// or digit, or "a" for all of them; or a number, 1 to 6 for one axis, 0 for all.
#define QV_AXIS_FORMS                                                                              \
    "a text naming axes by their letters \"x\", \"y\", \"z\", \"t\", \"u\", \"v\" or their "      \
    "digits \"1\" to \"6\", or \"a\" for every axis; or a number, 1 to 6 for one axis and 0 for "   \
    "every axis"

const char* DirectionText(int kind)
{
    switch (kind) {
    case kDirAxis:
        return "the first argument names the direction: " QV_AXIS_FORMS
               " (see its description for one or several)";
    case kDirRadial:
        return "the first argument names the direction: " QV_AXIS_FORMS
               "; also \"r\" for the radial plane or \"s\" for the spherical volume";
    case kDirPair:
        return "the first argument names two axes by their letters or digits, such as \"xy\" "
               "or \"13\"; \"a\" and the number 0 take x and y";
    default:
        return nullptr;
    }
}
#undef QV_AXIS_FORMS

std::string Plural(int n, const char* word)
{
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// Writes the entry of a base row and its per-axis rows; false (and a message on stderr) when
// the table names fewer arguments than the row takes.
bool WriteEntry(std::ostream& out, const Entry& e)
{
    const EvalFunc& f = eval_functions[e.row];
    const std::string name = NameOf(f);
    const char* const* help = f.help;
    // Argument labels and meanings, then example and note lines.
    std::vector<std::pair<std::string, std::string>> args;
    std::vector<std::string> lines;
    std::string description;
    if (help && help[0]) {
        description = help[0];
        int k = 1;
        while (help[k] && help[k + 1]) {
            args.emplace_back(help[k], help[k + 1]);
            k += 2;
        }
        if (help[k])
            ++k; // a last label without a meaning is not shown
        // help[k] is the null that closes the pairs; the example lines follow.
        for (++k; help[k]; ++k)
            lines.emplace_back(help[k]);
    }

    out << "<div class=\"fn\" id=\"" << Anchor(name) << "\">\n<h3><code>" << Escape(name)
        << "</code>";
    if (!description.empty())
        out << " &#8212; " << Escape(description);
    out << "</h3>\n";

    // The call form: operators between their operands, functions with their arguments, the
    // optional ones in brackets.
    std::string call;
    const bool op = f.handler == nullptr;
    if (op) {
        call = (args.size() > 0 ? args[0].first : "d0") + " " + name + " "
            + (args.size() > 1 ? args[1].first : "d1");
    } else {
        if (help && args.size() < std::size_t(f.maxArgs)) {
            std::cerr << "make_reference: the help of " << name << " names " << args.size()
                      << " of its " << f.maxArgs << " arguments\n";
            return false;
        }
        call = name + "(";
        for (int a = 0; a < f.maxArgs; ++a) {
            std::string label
                = std::size_t(a) < args.size() ? args[a].first : "d" + std::to_string(a);
            if (a >= f.minArgs)
                label = "[" + label + "]";
            call += (a ? ", " : "") + label;
        }
        call += ")";
    }
    out << "<p class=\"sig\"><code>" << Escape(call) << "</code> &#183; ";
    if (op)
        out << "operator between two operands";
    else if (f.minArgs == f.maxArgs)
        out << Plural(f.minArgs, "argument");
    else
        out << f.minArgs << " to " << f.maxArgs << " arguments";
    out << "</p>\n";
    if (const char* dir = DirectionText(f.dirKind))
        out << "<p>Direction: " << Escape(dir) << ".</p>\n";

    if (!args.empty()) {
        out << "<table class=\"args\">\n";
        for (const auto& [label, meaning] : args)
            out << "<tr><td><code>" << Escape(label) << "</code></td><td>" << Escape(meaning)
                << "</td></tr>\n";
        out << "</table>\n";
    }
    // Lines without blanks are examples; the others are notes.
    std::string examples, notes;
    for (const std::string& line : lines) {
        if (line.find(' ') == std::string::npos)
            examples += Escape(line) + "\n";
        else
            notes += "<p class=\"note\">" + Escape(line) + "</p>\n";
    }
    if (!examples.empty())
        out << "<pre class=\"ex\">" << examples << "</pre>\n";
    out << notes;
    if (!e.axisRows.empty()) {
        out << "<p>Per-axis forms, without the direction argument:";
        for (std::size_t k = 0; k < e.axisRows.size(); ++k)
            out << (k ? ", " : " ") << "<code>" << Escape(NameOf(eval_functions[e.axisRows[k]]))
                << "</code>";
        out << ".</p>\n";
    }
    if (!help && op)
        out << "<p class=\"note\">See <a href=\"#operators\">operators</a> and <a "
               "href=\"#matrix\">matrix operators</a>.</p>\n";
    else if (!help)
        out << "<p class=\"note\">No description in the built-in table yet.</p>\n";
    out << "</div>\n";
    return true;
}

bool WriteReference(std::ostream& out)
{
    const std::vector<Entry> entries = Entries();
    out << "<p class=\"index\">";
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const std::string name = NameOf(eval_functions[entries[k].row]);
        out << (k ? " " : "") << "<a href=\"#" << Anchor(name) << "\"><code>" << Escape(name)
            << "</code></a>";
    }
    out << "</p>\n";
    for (const Entry& e : entries)
        if (!WriteEntry(out, e))
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: make_reference TEMPLATE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "make_reference: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::stringstream page;
    bool placed = false;
    for (std::string line; std::getline(in, line);) {
        if (line == kMarker) {
            if (!WriteReference(page))
                return 1;
            placed = true;
        } else {
            page << line << "\n";
        }
    }
    if (!placed) {
        std::cerr << "make_reference: no line \"" << kMarker << "\" in " << argv[1] << "\n";
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << page.str();
    if (!out) {
        std::cerr << "make_reference: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
