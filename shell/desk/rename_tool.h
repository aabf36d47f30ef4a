#pragma once
// The rename tool: renames its current window, array or script live, while the user types.

#include "core/kept_ref.h"
#include "shell/mfi_window.h"

#include <functional>
#include <string>

class QLabel;
class QLineEdit;

class CFormRename : public CMfiForm {
    Q_OBJECT
public:
    explicit CFormRename(CMfi* tool, QWidget* parent = nullptr);
    void OnDraw() override;
    // Every change the user makes to the new name.
    void OnChangeNewName();

    QLineEdit* Edit() const { return edit_; }
    QString Label() const;

    // The script side: the current script's name, renaming it in place, and the folder its
    // file lives in. Set by the script list when it lands.
    struct ScriptSteps {
        std::function<std::string(void* script)> name;
        std::function<void(void* script, const std::string& name)> setName;
        std::function<std::string()> folder;
    };
    static ScriptSteps& Scripts();

private:
    QLabel* label_ = nullptr;
    QLineEdit* edit_ = nullptr;
    qv::DataRef data_;
    void* script_ = nullptr;
    bool writing_ = false;
};

class CRename : public CMfiTool {
public:
    CRename();
    void PrintfOptions(std::FILE*) { }

protected:
    CMfiForm* CreateForm() override;
};

namespace qv {
CRename& renameTool();
}
