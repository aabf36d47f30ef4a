#pragma once
// The base of the inversion form's page widgets: a page shows one page model of the form
// model, writes its input back into it and forwards "continue>>" and F1 to the form.

#include "inversion/model/mu_form_model.h"
#include "shell/form_exchange.h"

#include <QWidget>

#include <functional>

class CFormMu;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CPageMu : public QWidget {
    Q_OBJECT
public:
    CPageMu(CFormMu& form, qv::MuPage& page, QWidget* parent = nullptr);
    ~CPageMu() override;

    qv::MuPage& Model() const { return page_; }
    QPushButton* ContinueButton() const { return continue_; }
    // The caption of the page's tab.
    virtual QString Caption() const = 0;
    // F1 on the page and every control of it opens the page's help.
    void installHelpKey();
    // After the page model is gone: hidden, and neither the page nor any of its controls
    // reports anything again.
    void Detach();
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Leaving the page: its values used (see UseValues); false when a field was refused.
    bool LeaveValues() { return UseValues(); }

protected:
    // members -> controls (the page model calls it).
    virtual void ShowValues() = 0;
    // The page's controls through the exchange, in the page's order.
    virtual void Exchange(qv::FormExchange& x) = 0;
    // controls -> members while the user works on the page (the page model calls it): what
    // reads is taken, a text that does not read yet leaves its member.
    void ReadValues();
    // controls -> members when the values are used ("continue>>", a page's button, leaving
    // the page): the page's fields, then the form's count; a field that does not read gets the
    // exchange's message and the focus. False then (the fields after it kept their values).
    bool UseValues();
    // Makes the "continue>>" button with its resource id.
    QPushButton* makeContinue(int id);
    // Controls with their resource id whose edits (not the page's own showing) call changed.
    QCheckBox* makeCheck(int id, const char* text, std::function<void()> changed);
    QLineEdit* makeEdit(int id, std::function<void()> changed, int width = 60);
    QPushButton* makeButton(int id, const char* text, std::function<void()> clicked);
    QLabel* makeLabel(int id, const char* text);
    // Runs f without the controls' change signals reaching the page.
    template <class F> void quietly(F&& f)
    {
        const bool was = loading_;
        loading_ = true;
        f();
        loading_ = was;
    }
    bool loading() const { return loading_; }

    CFormMu& form_;
    qv::MuPage& page_;

private:
    QPushButton* continue_ = nullptr;
    bool loading_ = false;
    bool detached_ = false;
};

// A text edit shows text; an edit that already shows it is left alone.
void ShowText(QLineEdit* e, const std::string& text);
