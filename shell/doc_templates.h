#pragma once
// The ordered registry of document templates: one slot per tool window and view kind, in
// the fixed order in which start-up registers them. Each owner provides its template
// with one line when it lands (provide("CFilter", ...)); start-up walks the slots in order
// and creates the templates of the owners that exist.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// What a template records of its windows: the owner's name, the resource id of its menu
// and keys (102 for the main frame's, 115 for the data desktop and the script list, the
// view kinds their own) and the window title it gives new documents.
struct DocTemplate {
    std::string owner;
    int resourceId = 102;
    std::string title;
};

class DocTemplateRegistry {
public:
    using Provider = std::function<DocTemplate*()>;

    // The owners in registration order (34 slots).
    static const std::vector<std::string_view>& order();

    // Sets the provider of an owner's template; false for a name that has no slot.
    bool provide(std::string_view owner, Provider provider);

    // Creates and registers the templates of every provided owner, in slot order.
    void registerAll();

    // The registered templates, in slot order; the template of an owner or null.
    const std::vector<DocTemplate*>& registered() const { return registered_; }
    DocTemplate* find(std::string_view owner) const;

private:
    std::vector<std::pair<std::string, Provider>> providers_;
    std::vector<DocTemplate*> registered_;
};

} // namespace qv
