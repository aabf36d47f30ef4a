#include "shell/form_exchange.h"

#include "shell/modal.h"

#include <QLineEdit>

#include <type_traits>

namespace qv {

namespace {

std::string textOf(const QLineEdit* edit) { return edit->text().toStdString(); }

// The user's typing that the showing leaves alone: an edited text in the edit with the focus,
// or an edited text that does not read yet (its member kept the previous value).
bool typedText(const QLineEdit* edit, bool reads)
{
    return edit->isModified() && (edit->hasFocus() || !reads);
}

template <class T> void show(QLineEdit* edit, T value, const QString& text)
{
    T shown {};
    const bool reads = ReadWholeField(textOf(edit), shown);
    if ((reads && shown == value) || typedText(edit, reads))
        return;
    edit->setText(text);
}

} // namespace

FormExchange::FormExchange(QWidget* form, bool quiet)
    : form_(form)
    , fields_(quiet)
{
}

template <class T> bool FormExchange::field(QLineEdit* edit, std::string_view label, T& member)
{
    const std::string text = textOf(edit);
    bool read = false;
    if constexpr (std::is_floating_point_v<T>)
        read = fields_.Number(label, text, member);
    else
        read = fields_.Whole(label, text, member);
    if (read)
        return true;
    refused(edit);
    return false;
}

bool FormExchange::Whole(QLineEdit* edit, std::string_view label, int& member) { return field(edit, label, member); }

bool FormExchange::Whole(QLineEdit* edit, std::string_view label, unsigned& member)
{
    return field(edit, label, member);
}

bool FormExchange::Whole(QLineEdit* edit, std::string_view label, std::uint64_t& member)
{
    return field(edit, label, member);
}

bool FormExchange::Number(QLineEdit* edit, std::string_view label, float& member)
{
    return field(edit, label, member);
}

void FormExchange::refused(QLineEdit* edit)
{
    // Only the field that stopped the exchange says so, once.
    if (!fields_.Failed() || fields_.FailedField() != fields_.FieldCount() - 1)
        return;
    warningBox(form_, QString::fromStdString(fields_.Message()));
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

void ShowWhole(QLineEdit* edit, int value) { show(edit, value, QString::number(value)); }

void ShowWhole(QLineEdit* edit, unsigned value) { show(edit, value, QString::number(value)); }

void ShowWhole(QLineEdit* edit, std::uint64_t value)
{
    show(edit, value, QString::number(qulonglong(value)));
}

QString NumberText(float value)
{
    // The fewest digits from 7 on that read back as the same float (pi needs 8).
    for (int digits = 7; digits < 9; ++digits) {
        const QString text = QString::number(double(value), 'g', digits);
        float back = 0;
        if (ReadNumberField(text.toStdString(), back) && back == value)
            return text;
    }
    return QString::number(double(value), 'g', 9);
}

void ShowNumber(QLineEdit* edit, float value)
{
    float shown = 0;
    const bool reads = ReadNumberField(textOf(edit), shown);
    if ((reads && shown == value) || typedText(edit, reads))
        return;
    edit->setText(NumberText(value));
}

} // namespace qv
