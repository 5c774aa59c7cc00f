// A stand-in for the desktop portal's FileChooser on a private session bus: answers each call
// with the next argument ("cancel", or file addresses separated by spaces) through the Response
// signal, and prints one line per call (method, title, options) on its standard output.
#include <dbus/dbus.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Makes one option's value printable for the log line. Every array is read as a filter list, so
// other array options don't fit here; types it doesn't know become "?".
std::string describe_variant(DBusMessageIter *v) {
  const int type = dbus_message_iter_get_arg_type(v);
  if (type == DBUS_TYPE_STRING) {
    const char *s = nullptr;
    dbus_message_iter_get_basic(v, &s);
    return s;
  }
  if (type == DBUS_TYPE_BOOLEAN) {
    dbus_bool_t b = FALSE;
    dbus_message_iter_get_basic(v, &b);
    return b ? "true" : "false";
  }
  if (type == DBUS_TYPE_ARRAY) {
    // filters a(sa(us)): "name:glob,glob;name:glob"
    std::string out;
    DBusMessageIter list;
    dbus_message_iter_recurse(v, &list);
    while (dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRUCT) {
      DBusMessageIter filter, patterns;
      dbus_message_iter_recurse(&list, &filter);
      const char *name = nullptr;
      dbus_message_iter_get_basic(&filter, &name);
      if (!out.empty())
        out += ";";
      out += std::string(name) + ":";
      dbus_message_iter_next(&filter);
      dbus_message_iter_recurse(&filter, &patterns);
      bool first = true;
      while (dbus_message_iter_get_arg_type(&patterns) == DBUS_TYPE_STRUCT) {
        DBusMessageIter pattern;
        dbus_message_iter_recurse(&patterns, &pattern);
        // Skips the number that tells a glob from a MIME type; the pattern text follows it.
        dbus_message_iter_next(&pattern);
        const char *glob = nullptr;
        dbus_message_iter_get_basic(&pattern, &glob);
        // Two globs in a filter named Images give "Images:*.[pP][nN][gG],*.[jJ][pP][gG]".
        out += (first ? "" : ",") + std::string(glob);
        first = false;
        dbus_message_iter_next(&patterns);
      }
      dbus_message_iter_next(&list);
    }
    return out;
  }
  return "?";
}

} // namespace

// Ends with 2 when there is no session bus and with 3 when the portal's name can't be had, so the
// two failed starts can be told apart.
int main(int argc, char **argv) {
  DBusError error;
  dbus_error_init(&error);
  DBusConnection *conn = dbus_bus_get(DBUS_BUS_SESSION, &error);
  if (!conn)
    return 2;
  // Without the queue flag a taken name would put us in line behind its owner; this way the start
  // fails at once.
  if (dbus_bus_request_name(conn, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                            &error) != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
    return 3;
  // Printed only once the name is ours, so whoever waits for this line can call the portal right
  // after it. The flush is needed because output to a pipe is buffered in blocks.
  std::printf("ready\n");
  std::fflush(stdout);
  int next = 1;
  while (dbus_connection_read_write(conn, -1)) {
    while (DBusMessage *call = dbus_connection_pop_message(conn)) {
      const bool open = dbus_message_is_method_call(call, "org.freedesktop.portal.FileChooser", "OpenFile");
      const bool save = dbus_message_is_method_call(call, "org.freedesktop.portal.FileChooser", "SaveFile");
      // Other messages, among them the bus's own signals, are released and passed over.
      if (!open && !save) {
        dbus_message_unref(call);
        continue;
      }
      DBusMessageIter it, dict;
      dbus_message_iter_init(call, &it);
      // The arguments are read in the order the caller appends them: parent window, title,
      // options.
      dbus_message_iter_next(&it); // parent window
      const char *title = nullptr;
      dbus_message_iter_get_basic(&it, &title);
      dbus_message_iter_next(&it);
      dbus_message_iter_recurse(&it, &dict);
      std::string token, line = std::string(open ? "OpenFile" : "SaveFile") + "\t" + title;
      while (dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY) {
        DBusMessageIter entry, variant;
        dbus_message_iter_recurse(&dict, &entry);
        const char *key = nullptr;
        dbus_message_iter_get_basic(&entry, &key);
        dbus_message_iter_next(&entry);
        dbus_message_iter_recurse(&entry, &variant);
        const std::string value = describe_variant(&variant);
        // The token is needed for the request path but left out of the printed line, as it differs
        // from dialog to dialog.
        if (std::string(key) == "handle_token")
          token = value;
        else
          line += "\t" + std::string(key) + "=" + value;
        dbus_message_iter_next(&dict);
      }
      std::string sender = dbus_message_get_sender(call);
      std::string mangled;
      // Must give the same path as request_path on the calling side: the sender ":1.7" loses its
      // colon and becomes "1_7". With another path the caller would have to add a second match.
      for (char c : sender.substr(1))
        mangled += c == '.' ? '_' : c;
      const std::string handle = "/org/freedesktop/portal/desktop/request/" + mangled + "/" + token;
      DBusMessage *reply = dbus_message_new_method_return(call);
      const char *path = handle.c_str();
      dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &path, DBUS_TYPE_INVALID);
      // Sent before the signal on the same connection, so the caller gets the reply first and then
      // the answer.
      dbus_connection_send(conn, reply, nullptr);
      dbus_message_unref(reply);

      // Each call uses up one argument; when they run out, further dialogs are cancelled.
      const std::string answer = next < argc ? argv[next++] : "cancel";
      DBusMessage *signal = dbus_message_new_signal(path, "org.freedesktop.portal.Request", "Response");
      DBusMessageIter sit, results, entry, variant, uris;
      dbus_message_iter_init_append(signal, &sit);
      // 1 tells the caller that the user cancelled, 0 that a choice follows.
      dbus_uint32_t response = answer == "cancel" ? 1 : 0;
      dbus_message_iter_append_basic(&sit, DBUS_TYPE_UINT32, &response);
      // Opened for a cancel too: the signal has a results dictionary in both cases, and there it
      // stays empty.
      dbus_message_iter_open_container(&sit, DBUS_TYPE_ARRAY, "{sv}", &results);
      if (response == 0) {
        dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
        const char *key = "uris";
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
        dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
        dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &uris);
        std::size_t start = 0;
        while (start <= answer.size()) {
          auto space = answer.find(' ', start);
          if (space == std::string::npos)
            space = answer.size();
          const std::string uri = answer.substr(start, space - start);
          const char *u = uri.c_str();
          if (!uri.empty())
            dbus_message_iter_append_basic(&uris, DBUS_TYPE_STRING, &u);
          start = space + 1;
        }
        // Closed from the inside out, in the reverse of the order in which they were opened.
        dbus_message_iter_close_container(&variant, &uris);
        dbus_message_iter_close_container(&entry, &variant);
        dbus_message_iter_close_container(&results, &entry);
      }
      dbus_message_iter_close_container(&sit, &results);
      dbus_connection_send(conn, signal, nullptr);
      // Sending only queues; the flush pushes reply and signal out before the line is printed, so
      // a test that has read the line knows that the answer is on its way.
      dbus_connection_flush(conn);
      dbus_message_unref(signal);
      dbus_message_unref(call);
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
    }
  }
  return 0;
}
