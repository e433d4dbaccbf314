#pragma once
// The OK and Cancel row the viewer's small dialogs share.
class QDialog;
class QDialogButtonBox;

namespace brivel {

// "&OK" (the default button, object name "ok") and "&Cancel" ("cancel"), wired to the dialog's accept
// and reject (overrides included). The caller places the box in its layout.
QDialogButtonBox* OkCancelButtons(QDialog* dialog);

}  // namespace brivel
