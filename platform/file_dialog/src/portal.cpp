// The XDG desktop portal's FileChooser over the session bus (libdbus-1). The answer arrives as
// the Response signal of a request object, whose path is known before the call from our
// unique name and a token, so the match is in place before the portal can answer.
#include <dbus/dbus.h>

#include <atomic>
#include <cstdlib>
#include <memory>

#include <fmt/format.h>

#include "backends.h"

namespace folvex_platform::file_dialog {

namespace {

constexpr const char *portal_name = "org.freedesktop.portal.Desktop";
constexpr const char *portal_path = "/org/freedesktop/portal/desktop";
constexpr const char *chooser_interface = "org.freedesktop.portal.FileChooser";
// The portal answers the call itself (not the dialog) at once; a silent portal is broken.
constexpr int call_timeout_ms = 25000;

// A private connection must be closed by its owner before the last reference is dropped. The
// unique_ptr doesn't call this for a null connection.
struct ConnectionCloser {
  void operator()(DBusConnection *c) const {
    dbus_connection_close(c);
    dbus_connection_unref(c);
  }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionCloser>;
struct MessageUnref {
  void operator()(DBusMessage *m) const { dbus_message_unref(m); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// Ties a DBusError to a scope: initialised before libdbus sees it, freed at the end. libdbus wants
// an error that isn't already set, so one object can serve several calls only as long as the code
// returns at the first failure, as Portal::show does.
struct Error {
  DBusError e;
  Error() { dbus_error_init(&e); }
  ~Error() { dbus_error_free(&e); }
  bool set() const { return dbus_error_is_set(&e); }
  std::string text() const { return set() ? fmt::format("{}: {}", e.name, e.message) : "unknown"; }
};

// libdbus aborts on strings that are not UTF-8: such a string keeps its ASCII and every other
// byte becomes U+FFFD (titles and names are only shown).
std::string valid_utf8(std::string_view in) {
  const std::string text(in);
  // The validator reads a C string and would stop at an embedded NUL, so that is looked for first.
  if (text.find('\0') == std::string::npos && dbus_validate_utf8(text.c_str(), nullptr))
    return text;
  std::string out;
  for (const char c : in) {
    // Plain char may be signed, which would make the comparison with 0x80 fail for high bytes.
    // Once the text as a whole is invalid, valid multi-byte characters are replaced too, one
    // U+FFFD a byte: a two-byte letter followed by a stray 0xFF gives three of them.
    const auto u = static_cast<unsigned char>(c);
    if (u == 0 || u >= 0x80)
      out += "\xEF\xBF\xBD";
    else
      out += c;
  }
  return out;
}

void append_string(DBusMessageIter *iter, const std::string &text) {
  const std::string valid = valid_utf8(text);
  const char *p = valid.c_str();
  // libdbus takes the address of the pointer and copies the characters into the message, so the
  // local string may go afterwards.
  dbus_message_iter_append_basic(iter, DBUS_TYPE_STRING, &p);
}

// One a{sv} entry whose value the writer appends inside a variant of `signature`.
template <typename Write>
void append_option(DBusMessageIter *dict, const char *key, const char *signature, Write write) {
  // The containers nest as entry, then variant, and must be closed in the reverse order; the outer
  // iterator may not be used while an inner one is open. The writer must append exactly one value
  // of the given signature.
  DBusMessageIter entry, variant;
  dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
  write(&variant);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(dict, &entry);
}

void append_bool_option(DBusMessageIter *dict, const char *key, bool value) {
  append_option(dict, key, "b", [&](DBusMessageIter *v) {
    // D-Bus booleans are read as a 32-bit dbus_bool_t; the address of a one-byte C++ bool would
    // let libdbus read past it.
    dbus_bool_t b = value ? TRUE : FALSE;
    dbus_message_iter_append_basic(v, DBUS_TYPE_BOOLEAN, &b);
  });
}

// Each filter is a struct of its name and an array of (kind, glob) pairs. "Text" with txt becomes
// ("Text", [(0, "*.[tT][xX][tT]")]).
void append_filters(DBusMessageIter *dict, const std::vector<Filter> &filters) {
  append_option(dict, "filters", "a(sa(us))", [&](DBusMessageIter *v) {
    DBusMessageIter list;
    // For an array the signature given is that of one element, not of the whole array. The struct
    // containers further in take none, as libdbus derives it from what is appended.
    dbus_message_iter_open_container(v, DBUS_TYPE_ARRAY, "(sa(us))", &list);
    for (const auto &filter : filters) {
      DBusMessageIter entry, patterns;
      dbus_message_iter_open_container(&list, DBUS_TYPE_STRUCT, nullptr, &entry);
      append_string(&entry, filter.name);
      dbus_message_iter_open_container(&entry, DBUS_TYPE_ARRAY, "(us)", &patterns);
      for (const auto &ext : filter.extensions) {
        DBusMessageIter pattern;
        dbus_message_iter_open_container(&patterns, DBUS_TYPE_STRUCT, nullptr, &pattern);
        dbus_uint32_t glob_kind = 0; // a glob, not a MIME type
        dbus_message_iter_append_basic(&pattern, DBUS_TYPE_UINT32, &glob_kind);
        append_string(&pattern, any_case_glob(ext));
        dbus_message_iter_close_container(&patterns, &pattern);
      }
      dbus_message_iter_close_container(&entry, &patterns);
      dbus_message_iter_close_container(&list, &entry);
    }
    dbus_message_iter_close_container(v, &list);
  });
}

// The request object the portal will use: our unique name without ":" and "." made "_".
std::string request_path(std::string_view unique_name, std::string_view token) {
  // With the name ":1.42" and the token "folvex1" the result is
  // "/org/freedesktop/portal/desktop/request/1_42/folvex1".
  std::string sender;
  for (const char c : unique_name.substr(unique_name.starts_with(':') ? 1 : 0))
    sender += c == '.' ? '_' : c;
  return fmt::format("{}/request/{}/{}", portal_path, sender, token);
}

bool add_match(DBusConnection *conn, const std::string &path, Error &error) {
  const std::string rule = fmt::format(
      "type='signal',interface='org.freedesktop.portal.Request',member='Response',path='{}'", path);
  // Because an error is passed, the call blocks until the bus has answered, so the rule is in
  // force on return. With a null error it would only be queued and a refusal would go unseen.
  dbus_bus_add_match(conn, rule.c_str(), &error.e);
  return !error.set();
}

// Tells "no file chooser there" from a portal that is there but failed. The first becomes
// NoBackend and lets the chain try zenity; the second is reported as it is. An unknown method or
// interface counts as absent too, since a portal may run without a FileChooser.
bool missing_service(const Error &error) {
  return dbus_error_has_name(&error.e, DBUS_ERROR_SERVICE_UNKNOWN) ||
         dbus_error_has_name(&error.e, DBUS_ERROR_NAME_HAS_NO_OWNER) ||
         dbus_error_has_name(&error.e, DBUS_ERROR_UNKNOWN_METHOD) ||
         dbus_error_has_name(&error.e, "org.freedesktop.DBus.Error.UnknownInterface") ||
         dbus_error_has_name(&error.e, "org.freedesktop.DBus.Error.UnknownObject");
}

// The URIs of a Response's results (a{sv} with "uris": as).
std::vector<std::string> uris_of(DBusMessageIter *results) {
  std::vector<std::string> uris;
  // An absent argument has the type DBUS_TYPE_INVALID and so ends here with an empty list. Entries
  // of an unexpected shape are passed over below in the same way, without an error.
  if (dbus_message_iter_get_arg_type(results) != DBUS_TYPE_ARRAY)
    return uris;
  DBusMessageIter dict;
  dbus_message_iter_recurse(results, &dict);
  while (dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY) {
    DBusMessageIter entry, variant;
    dbus_message_iter_recurse(&dict, &entry);
    const char *key = nullptr;
    if (dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_STRING) {
      dbus_message_iter_get_basic(&entry, &key);
      // Moves from the key to its value. If the key wasn't a string it stays null and the entry is
      // skipped.
      dbus_message_iter_next(&entry);
    }
    if (key != nullptr && std::string_view(key) == "uris" &&
        dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_VARIANT) {
      dbus_message_iter_recurse(&entry, &variant);
      if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_ARRAY) {
        DBusMessageIter list;
        dbus_message_iter_recurse(&variant, &list);
        // Past the last element the type is DBUS_TYPE_INVALID, which ends the loop.
        while (dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRING) {
          const char *uri = nullptr;
          dbus_message_iter_get_basic(&list, &uri);
          // The pointer belongs to the message, so the text is copied before the message is
          // released.
          uris.emplace_back(uri);
          dbus_message_iter_next(&list);
        }
      }
    }
    dbus_message_iter_next(&dict);
  }
  return uris;
}

// Atomic so that dialogs opened from several threads get different tokens, and with them different
// request paths.
std::atomic<unsigned> next_token{1};

// A private connection to the session bus that the environment names now (the library reads
// the variable only once per process).
DBusConnection *session_bus(Error &error) {
  const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // With no address given, libdbus finds the bus by its own rules; this call also registers the
  // connection.
  if (address == nullptr || *address == '\0')
    return dbus_bus_get_private(DBUS_BUS_SESSION, &error.e);
  DBusConnection *conn = dbus_connection_open_private(address, &error.e);
  if (conn == nullptr)
    return nullptr;
  // A connection opened by address is not yet known to the bus. Registering gives it the unique
  // name that request_path needs, and has to come before other messages.
  if (!dbus_bus_register(conn, &error.e)) {
    // No Connection owns the pointer yet, so a failed registration is cleaned up by hand, closing
    // first.
    dbus_connection_close(conn);
    dbus_connection_unref(conn);
    return nullptr;
  }
  return conn;
}

// Holds no state of its own: each show opens a connection, blocks its thread until the user has
// answered and closes the connection on every way out.
class Portal final : public Backend {
public:
  Answer show(const Dialog &dialog) override {
    Error error;
    Connection conn(session_bus(error));
    if (!conn)
      return std::unexpected(detail::missing(fmt::format("no session bus ({})", error.text())));
    // By default libdbus ends the whole process when a registered bus connection is lost. Here the
    // loss has to come back as an error instead.
    dbus_connection_set_exit_on_disconnect(conn.get(), FALSE);
    const char *unique = dbus_bus_get_unique_name(conn.get());
    const std::string token = fmt::format("folvex{}", next_token.fetch_add(1));
    std::string handle = request_path(unique ? unique : "", token);
    if (!add_match(conn.get(), handle, error))
      return std::unexpected(DialogError{DialogError::Kind::Failed, error.text()});

    // Folders have no method of their own: they go through OpenFile with the "directory" option.
    const bool save = dialog.kind == Kind::SaveFile;
    Message call(dbus_message_new_method_call(portal_name, portal_path, chooser_interface,
                                              save ? "SaveFile" : "OpenFile"));
    if (!call)
      return std::unexpected(DialogError{DialogError::Kind::Failed, "out of memory"});
    DBusMessageIter args, dict;
    dbus_message_iter_init_append(call.get(), &args);
    // The arguments must come in the method's order: parent window, title, then the options
    // dictionary.
    append_string(&args, ""); // no parent window
    append_string(&args, dialog.title.value_or(""));
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
    // The portal builds the last part of the request path from this token, so it must be the one
    // given to request_path above.
    append_option(&dict, "handle_token", "s",
                  [&](DBusMessageIter *v) { append_string(v, token); });
    append_bool_option(&dict, "modal", true);
    // Options are sent only when they apply; one that is left out keeps the portal's default.
    if (dialog.kind == Kind::OpenFiles)
      append_bool_option(&dict, "multiple", true);
    if (dialog.kind == Kind::Folder)
      append_bool_option(&dict, "directory", true);
    if (save && dialog.default_name)
      append_option(&dict, "current_name", "s",
                    [&](DBusMessageIter *v) { append_string(v, *dialog.default_name); });
    if (!dialog.filters.empty() && dialog.kind != Kind::Folder)
      append_filters(&dict, dialog.filters);
    dbus_message_iter_close_container(&args, &dict);

    // Waits for the reply to the call, not for the user. A Response that arrives meanwhile stays
    // in the connection's queue, where wait_for_response finds it.
    Message reply(dbus_connection_send_with_reply_and_block(conn.get(), call.get(),
                                                            call_timeout_ms, &error.e));
    if (!reply) {
      if (missing_service(error))
        return std::unexpected(detail::missing(fmt::format("no desktop portal ({})", error.text())));
      return std::unexpected(DialogError{DialogError::Kind::Failed, error.text()});
    }
    const char *returned = nullptr;
    if (!dbus_message_get_args(reply.get(), &error.e, DBUS_TYPE_OBJECT_PATH, &returned,
                               DBUS_TYPE_INVALID))
      return std::unexpected(DialogError{DialogError::Kind::Failed, error.text()});
    // Compares the text, as handle is a std::string. The returned pointer lies inside the reply,
    // which lives to the end of show.
    if (returned != handle) {
      // An older portal picks its own path; the answer can't have come before the reply.
      handle = returned;
      if (!add_match(conn.get(), handle, error))
        return std::unexpected(DialogError{DialogError::Kind::Failed, error.text()});
    }
    return wait_for_response(conn.get(), handle, dialog.kind);
  }

private:
  static Answer wait_for_response(DBusConnection *conn, const std::string &handle, Kind kind) {
    // The answer may have been queued while the call's reply was awaited: look at the queue
    // first, then sleep in the connection until the bus sends more (the user takes their time).
    do {
      // Each message is owned by the loop variable, so it is released at the end of a round, on
      // continue and on return alike.
      while (Message message{dbus_connection_pop_message(conn)}) {
        // The bus also sends signals of its own on this connection, such as NameAcquired; they are
        // dropped here.
        if (!dbus_message_is_signal(message.get(), "org.freedesktop.portal.Request", "Response"))
          continue;
        const char *path = dbus_message_get_path(message.get());
        // Only the request's own path identifies the answer.
        if (path == nullptr || handle != path)
          continue;
        DBusMessageIter it;
        dbus_uint32_t response = 2;
        // The first argument must be the response code; reading another type into a 32-bit integer
        // would be wrong.
        if (!dbus_message_iter_init(message.get(), &it) ||
            dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_UINT32)
          return std::unexpected(DialogError{DialogError::Kind::Failed, "a broken portal answer"});
        dbus_message_iter_get_basic(&it, &response);
        // 1 is the user's cancel and gives an empty list. 0 is a choice, and other codes mean that
        // the dialog ended in some other way, which is an error.
        if (response == 1)
          return std::vector<std::filesystem::path>{};
        if (response != 0)
          return std::unexpected(
              DialogError{DialogError::Kind::Failed, "the portal ended the dialog"});
        dbus_message_iter_next(&it);
        std::vector<std::filesystem::path> paths;
        for (const auto &uri : uris_of(&it)) {
          auto path_of = path_from_file_uri(uri);
          // One address that can't be turned into a local path fails the whole answer, so the
          // caller doesn't get part of a selection as if it were all of it.
          if (!path_of)
            return std::unexpected(DialogError{DialogError::Kind::Failed, path_of.error()});
          paths.push_back(std::move(*path_of));
        }
        return detail::paths_for(kind, std::move(paths));
      }
    } while (dbus_connection_read_write(conn, -1));
    // Reached when the connection is closed: the wait above has no timeout and gives up only then.
    return std::unexpected(DialogError{DialogError::Kind::Failed, "the session bus went away"});
  }
};

} // namespace

std::shared_ptr<Backend> portal_backend() { return std::make_shared<Portal>(); }

} // namespace folvex_platform::file_dialog
