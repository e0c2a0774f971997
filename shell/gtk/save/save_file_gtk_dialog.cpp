/*
 * Asks the user for a save location from a worker thread. The dialog is created and shown on the
 * main thread, while the caller blocks on a future that the response handler fulfils.
 */
#include "shell/gtk/save/save_file_gtk_dialog.hpp"

#include <future>
#include <gtk/gtk.h>

#include "shell/gtk/app/main_thread.hpp"

namespace benthorix::shell {

std::optional<std::string> GtkSaveDialog::ask_save_path(std::string_view suggested_name) {
  using Answer = std::promise<std::optional<std::string>>;
  // Shared by the posted task and the signal handler, because the handler runs after the task has
  // ended.
  auto answer = std::make_shared<Answer>();
  auto chosen = answer->get_future();
  app::post_to_main_thread([answer, name = std::string(suggested_name)] {
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(nullptr, nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    // The string copy supplies the terminating null that a string_view does not guarantee.
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), name.c_str());
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkNativeDialog* self, gint response, gpointer data) {
          auto& promise = *static_cast<std::shared_ptr<Answer>*>(data);
          std::optional<std::string> location;
          // Cancelling or closing the dialog leaves the location empty, so the caller gets
          // nullopt.
          if (response == GTK_RESPONSE_ACCEPT) {
            // A local file as its path; anything else as its URI, which the command refuses.
            char* text = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(self));
            if (text == nullptr) text = gtk_file_chooser_get_uri(GTK_FILE_CHOOSER(self));
            if (text != nullptr) location = text;
            g_free(text);
          }
          promise->set_value(std::move(location));
          // Drops the reference from gtk_file_chooser_native_new; the promise must be set first,
          // as it is reached through the handler's data.
          g_object_unref(self);
        }),
        new std::shared_ptr<Answer>(answer),
        +[](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<Answer>*>(data); }, GConnectFlags{});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  });
  // On the main thread this would wait for a task that the same thread has yet to run.
  return chosen.get();
}

}  // namespace benthorix::shell
