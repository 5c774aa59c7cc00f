// Digital IDs: entries from certificates, their stored form, the checks and making of a new
// self-signed ID, the "Digital IDs" folder and its files, and opening an ID file.
#include "folvex/ui/sign_ui/digital_id.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "folvex/platform/icu_chars.h"
#include "folvex/ui/app.h"
#include "folvex/ui/recovery/recovery.h"
#include "base/utf8.h"

namespace folvex_ui::sign_ui {

namespace {

namespace x509 = folvex_sign::x509;

constexpr std::string_view common_name_oid = "2.5.4.3";
constexpr std::string_view email_oid = "1.2.840.113549.1.9.1";
// The serial number is the start of a SHA-256 digest, cut from 32 bytes to this many.
constexpr std::size_t serial_bytes = 8;

// An empty result can mean a missing attribute or an empty value; has_attribute tells the two
// apart. The view points into the name, so entry_for copies it.
std::string_view first_attribute(const x509::Name& name, std::string_view oid) {
  for (const auto& [type, value] : name.attributes)
    if (type == oid) return value;
  return {};
}

bool has_attribute(const x509::Name& name, std::string_view oid) {
  for (const auto& [type, value] : name.attributes)
    if (type == oid) return true;
  return false;
}

std::size_t code_points(std::string_view s) {
  std::size_t n = 0;
  // Counting by decoded length makes a letter of two bytes count once: "éa" is three bytes but two
  // code points.
  for (std::size_t i = 0; i < s.size(); i += utf8::decode_at(s, i).length) ++n;
  return n;
}

std::string system_text(int error) { return std::string(std::strerror(error)); }

// Every byte written, interrupted writes repeated.
bool write_all_to(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take fewer bytes than it was given. If 600 of 1000 are taken, the next round
    // offers the remaining 400 from where it stopped.
    const auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// On failure errno is left as fsync set it, because save_new_id_file reads it for its message.
bool flush_to_device(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}


std::expected<folvex_sign::keys::PrivateKey, std::string> generate_key(std::size_t index) {
  using folvex_sign::keys::PrivateKey;
  // An index past the end of the table picks its last row, and a key name other than the three
  // compared below gives RSA with 2048 bits.
  const std::string_view name = key_table[std::min<std::size_t>(index, key_table.size() - 1)].key_name;
  auto key = name == "p256"      ? PrivateKey::generate_p256()
             : name == "rsa3072" ? PrivateKey::generate_rsa(3072)
             : name == "rsa4096" ? PrivateKey::generate_rsa(4096)
                                 : PrivateKey::generate_rsa(2048);
  if (!key) return std::unexpected(key.error().message());
  return std::move(*key);
}

}  // namespace

DigitalIdEntry entry_for(std::string path, const x509::Certificate& certificate) {
  DigitalIdEntry entry;
  entry.path = std::move(path);
  entry.name = certificate.subject.display_name();
  // The issuer's common name is shown when there is one; otherwise the full name stands in for it.
  entry.issuer = has_attribute(certificate.issuer, common_name_oid)
                     ? std::string(first_attribute(certificate.issuer, common_name_oid))
                     : certificate.issuer.display();
  entry.email = std::string(first_attribute(certificate.subject, email_oid));
  const auto& t = certificate.not_after;
  entry.expires = fmt::format("{:04}.{:02}.{:02}", t.year, t.month, t.day);
  return entry;
}

// Only the first problem is reported, in the order of name, password length and repeated password.
// No value means that the draft can be used.
std::optional<std::string> new_id_problem(const NewIdDraft& draft) {
  if (text::trim_white_space(draft.name).empty()) return "Enter a name.";
  // The length is counted in characters, not bytes. The message carries its own figure, so it has
  // to change together with the constant.
  if (code_points(draft.password) < min_id_password_chars)
    return "The password must have at least 6 characters.";
  if (draft.password != draft.confirm) return "The passwords do not match.";
  return std::nullopt;
}

// Every character that is not a letter, digit, space or hyphen becomes an underscore, as does a
// malformed byte sequence: "a/b.c 1" gives "a_b_c 1". A slash or a dot thus cannot lead the file
// name out of its folder.
std::string id_file_stem(std::string_view name) {
  const std::string_view trimmed = text::trim_white_space(name);
  std::string out;
  for (std::size_t i = 0; i < trimmed.size();) {
    const auto d = utf8::decode_at(trimmed, i);
    const bool kept = d.well_formed && (d.c == '-' || d.c == ' ' ||
                                        folvex_platform::icu::is_alphanumeric(d.c));
    if (kept) out.append(trimmed.substr(i, d.length));
    else out.push_back('_');
    i += d.length;
  }
  return out;
}

std::expected<folvex_sign::pkcs12::DigitalId, std::string> make_self_signed(const NewIdDraft& draft,
                                                                         std::uint64_t now) {
  auto key = generate_key(draft.key_algorithm);
  if (!key) return std::unexpected(key.error());
  const x509::Name subject =
      x509::Name::build(draft.name, draft.org_unit, draft.org_name, draft.email, draft.country);
  // The time is laid out with its highest byte first, so 258 ends in the bytes 1 and 2. The layout
  // is the same on every machine, whatever its own byte order.
  std::array<std::uint8_t, 8> when{};
  for (std::size_t i = 0; i < when.size(); ++i)
    when[i] = static_cast<std::uint8_t>(now >> (8 * (when.size() - 1 - i)));
  const auto* typed = reinterpret_cast<const std::uint8_t*>(draft.name.data());
  auto digest = folvex_sign::keys::DigestAlg(folvex_sign::keys::DigestAlg::Sha256)
                    .digest({folvex_sign::ByteView{typed, draft.name.size()},
                             folvex_sign::ByteView{when.data(), when.size()}});
  digest.resize(serial_bytes);
  auto certificate = x509::Certificate::self_signed(
      subject, *key, folvex_sign::der::Time::from_unix(static_cast<std::int64_t>(now)),
      new_id_years, digest);
  if (!certificate) return std::unexpected(certificate.error().message());
  folvex_sign::pkcs12::DigitalId id{std::move(*key), std::move(*certificate), {},
                                    std::string(text::trim_white_space(draft.name))};
  return id;
}

// The folder lies beside the recovery folder, under the same parent: a recovery folder /a/b/c
// gives /a/b/Digital IDs. A path that ends in a slash, "." or ".." has no last name to replace, so
// it gives no folder.
std::optional<std::filesystem::path> id_dir() {
  const auto recovery = recovery::RecoveryStore::default_dir();
  if (!recovery) return std::nullopt;
  const auto last = recovery->filename();
  if (last.empty() || last == "." || last == "..") return std::nullopt;
  return recovery->parent_path() / "Digital IDs";
}

std::expected<void, std::string> make_id_dir(const std::filesystem::path& folder) {
  // Each missing component is made owner-only: the folder holds private keys, and a parent
  // made here is the settings folder, which is the user's alone as well.
  std::filesystem::path at;
  for (const auto& part : folder) {
    at /= part;
    // A component that already exists is passed over and keeps its permissions. The same error
    // comes back for an ordinary file of that name, which is why the finished path is checked
    // below to be a directory.
    if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(system_text(errno));
  }
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return std::unexpected(system_text(errno));
  if (!S_ISDIR(info.st_mode)) return std::unexpected(system_text(ENOTDIR));
  return {};
}

// Tries "stem.p12", then "stem 2.p12", "stem 3.p12" and so on until a name is free, and gives up
// after max_id_file_number.
std::expected<std::filesystem::path, std::string> save_new_id_file(
    const std::filesystem::path& folder, std::string_view stem, std::span<const std::uint8_t> bytes) {
  for (unsigned number = 1; number <= max_id_file_number; ++number) {
    const std::filesystem::path path =
        folder / (number == 1 ? fmt::format("{}.p12", stem) : fmt::format("{} {}.p12", stem, number));
    // O_EXCL makes the call fail if the name is taken, so an existing ID is not overwritten even
    // when another process creates the file at the same moment.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      // The error is kept first because lstat may change errno. Access denied on a name that
      // exists means this name is taken, and the next is tried; if nothing can be found there, the
      // folder itself is the problem and the search ends.
      const int error = errno;
      struct stat info {};
      if (error == EEXIST || (error == EACCES && ::lstat(path.c_str(), &info) == 0)) continue;
      return std::unexpected(system_text(error));
    }
    // The mask may have taken bits away, never added them; set exactly owner-only all the same.
    (void)::fchmod(fd, 0600);
    if (!write_all_to(fd, bytes) || !flush_to_device(fd)) {
      // Saved before close and unlink, which may overwrite it. The unfinished file is removed, so
      // no partial ID is left under the name.
      const int error = errno;
      ::close(fd);
      ::unlink(path.c_str());
      return std::unexpected(system_text(error));
    }
    ::close(fd);
    return path;
  }
  return std::unexpected(std::string("no free file name for the digital ID"));
}

std::expected<folvex_sign::pkcs12::DigitalId, std::string> open_id_file(
    const std::filesystem::path& path, std::string_view password) {
  auto bytes = read_regular_file(path, max_id_file_bytes, true);
  if (!bytes) return std::unexpected(fmt::format("{}: {}", path.string(), bytes.error()));
  auto id = folvex_sign::pkcs12::open({(*bytes)->data(), (*bytes)->size()}, password);
  if (!id) {
    // A wrong password gets its own sentence because the user can put it right by typing again;
    // other failures keep the library's message.
    if (id.error().kind == folvex_sign::SignError::Kind::WrongPassword)
      return std::unexpected(std::string("The password is incorrect."));
    return std::unexpected(id.error().message());
  }
  return std::move(*id);
}

// The key, certificate and encoded file are all made in memory before the folder is touched, so a
// failure in those steps leaves nothing on disk.
std::expected<CreatedId, std::string> create_id_file(const NewIdDraft& draft, std::uint64_t now,
                                                     const std::optional<std::filesystem::path>& folder) {
  // create_digital_id has already made these checks for a quick answer; made again here, they hold
  // for any other caller too.
  if (auto problem = new_id_problem(draft)) return std::unexpected(std::move(*problem));
  auto id = make_self_signed(draft, now);
  if (!id) return std::unexpected(id.error());
  auto bytes = folvex_sign::pkcs12::write(*id, draft.password);
  if (!bytes) return std::unexpected(bytes.error().message());
  if (!folder) return std::unexpected(std::string("There is no folder to save the digital ID in."));
  if (auto made = make_id_dir(*folder); !made) return std::unexpected(made.error());
  auto path = save_new_id_file(*folder, id_file_stem(draft.name), *bytes);
  if (!path) return std::unexpected(path.error());
  // Only the path and the certificate are handed back. The private key goes no further than the
  // file written with the password.
  return CreatedId{std::move(*path), std::move(id->certificate)};
}

}  // namespace folvex_ui::sign_ui
