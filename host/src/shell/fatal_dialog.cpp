/*
 * Shows one blocking error dialog, initialising GTK itself so it works even when the shell never
 * started.
 */
#include "shell/fatal_dialog.h"

#include <gtk/gtk.h>

#include "shell/shell_config.h"

namespace tovek {

void show_fatal_dialog(const std::string& message) {
  if (!gtk_init_check(nullptr, nullptr)) return;
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_CLOSE, "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), shell_config::kInitialTitle);
  // gtk_dialog_run spins its own main loop until the dialog answers, so no outer loop is needed.
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace tovek
