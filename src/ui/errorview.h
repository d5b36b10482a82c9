#pragma once
#include "core/messages.h"
#include <QString>
#include <exception>

class QWidget;

namespace terral {

class Error;

// The dynamic properties by which a control says which column of which table it shows; errors
// about that column are shown by its caption and focus it.
inline constexpr char boundTableProperty[] = "terralTable";
inline constexpr char boundColumnProperty[] = "terralColumn";

// Shows an error in the application's error box (through services().messages). When it names a
// column of the table `near` works on, the message names the column by the caption the person
// knows it by in `near`'s window, and the control bound to it there takes the focus.
void showError(const terral::Error &error, QWidget *near = nullptr);
// The same for an error of `table`, when `near` (a page) works on more than one.
void showError(const terral::Error &error, QWidget *near, const QString &table);
// Any error: the program's own as above, others by their what().
void showError(const std::exception &error, QWidget *near = nullptr);
void showError(const std::exception &error, QWidget *near, const QString &table);
// A message of the program's own in the error box.
void showError(const QString &text);

// The text the error box shows for an error: the program's own message, or for any other
// exception the Portuguese text of an unexpected failure.
QString errorText(const std::exception &error);

// The caption a person knows a column by in `near`'s window: its label, else the control's name
// for people, else the column's name.
QString fieldCaption(const QString &table, const QString &column, const QWidget *near);

// Runs a handler; an error leaving it is shown in the error box. False when it failed.
template <class Handler>
bool guarded(Handler &&handler, QWidget *near = nullptr)
{
    try {
        handler();
        return true;
    } catch (const std::exception &e) {
        showError(e, near);
        return false;
    } catch (...) {
        showError(messages::unexpectedFailure());
        return false;
    }
}

// The same for a handler of a page that works on more than one table: an error about a column of
// `table` names it as `near`'s window does.
template <class Handler>
bool guarded(Handler &&handler, QWidget *near, const QString &table)
{
    try {
        handler();
        return true;
    } catch (const std::exception &e) {
        showError(e, near, table);
        return false;
    } catch (...) {
        showError(messages::unexpectedFailure());
        return false;
    }
}

} // namespace terral
