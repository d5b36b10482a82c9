#pragma once
#include "core/services.h"
#include <QString>
#include <memory>

class QMessageBox;
class QWidget;

namespace terral {

// Installs the desktop's own services into services(): the shell's "open", message boxes,
// the system date and the open-file dialog.
void installDesktopServices();

// What the shell is asked to open: a web address as it stands, any other name as a file
// resolved against the current folder at this moment.
QString desktopTarget(const QString &target);

// The message service's boxes, built but not shown: the error box, the note with OK, the record
// machinery's confirmation (OK, Cancelar) and the question (Sim, Não, Cancelar), their buttons
// with mnemonics.
enum class MessageBoxKind { Error, Inform, Confirm, Ask };
std::unique_ptr<QMessageBox> buildMessageBox(MessageBoxKind kind, const QString &text, const QString &title = {},
                                             QWidget *parent = nullptr);

// What the person answered in a box built by buildMessageBox: Yes for OK or Sim, No for Não,
// Cancel for Cancelar, the box's close button or Esc.
Messages::Answer messageBoxAnswer(const QMessageBox &box);

} // namespace terral
