#pragma once
// Judging the signatures of an open document: one record per signature field with its verdict,
// the user's trusted certificates, and the cache that spares rehashing and reopening the signed
// bytes when the document is listed again after an edit.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/sign/der.h"
#include "folvex/sign/keys.h"
#include "folvex/sign/pdf.h"
#include "folvex/sign/x509.h"

namespace folvex_sign::pdf {

// Declared in this order so that a larger value is a worse verdict.
enum class SignatureStatus { Valid = 0, Unknown = 1, Invalid = 2 };

struct SignatureInfo {
  std::string field_name;
  std::optional<std::size_t> page; // from 0: the first widget's page
  std::optional<std::array<double, 4>> rect;
  bool visible = false;
  bool is_signed = false; // "signed" is a keyword in C++
  bool doc_timestamp = false;
  bool has_timestamp = false;
  SignatureStatus status = SignatureStatus::Unknown;
  std::optional<keys::DigestAlg> digest_alg;
  std::optional<std::string> signing_time_text, reason, location, contact_info, signer_name;
  std::optional<std::string> subfilter, algorithm;
  bool certified = false;
  std::int64_t docmdp_permissions = 2;
  std::size_t revision = 0;        // cross-reference sections of the signed revision
  std::size_t revision_length = 0; // where the signed revision ends
  std::vector<std::string> messages;
  std::optional<x509::Certificate> signer_certificate;
  std::vector<x509::Certificate> chain;
  Modification modification;
  std::optional<der::Time> signing_time, timestamp_time;
  bool operator==(const SignatureInfo &) const = default;
};

// The user's trusted certificates; a certificate is trusted when its DER equals an entry's.
struct TrustStore {
  std::vector<x509::Certificate> certificates;
  bool trusts(const x509::Certificate &certificate) const;
};

// 32 bytes identifying a byte string: SHA-256 over 64 evenly spread 1 KiB windows and the length,
// so that a lookup costs at most 64 KiB of hashing whatever the file's size.
std::array<std::uint8_t, 32> fingerprint(ByteView bytes);

// The document time-stamp dictionaries found at one listing, kept so that the next listing of
// the same opened file only looks at the objects edited since.
struct TimestampCandidates {
  std::vector<std::uint32_t> changed_objects; // edited in memory then, ascending
  std::vector<folvex_cos::object::ObjRef> candidates; // ascending by number
  std::weak_ptr<const folvex_cos::bytes::Buffer> origin; // the opened file's bytes
};

constexpr std::size_t max_candidate_edits = 4096;
constexpr std::size_t max_cached_digests = 65;
constexpr std::size_t max_cached_revisions = 9;
constexpr std::uint64_t revision_stream_limit = 1073741824;

// Digests of signed byte ranges and the signed revisions opened, kept per open document. Each
// map has its own lock, held only for a look-up or a store; the work runs outside the locks.
class DigestCache {
public:
  // The digest of bytes [0, first_end) followed by [second_start, second_end).
  Bytes digest(keys::DigestAlg alg, ByteView bytes, std::size_t first_end,
               std::size_t second_start, std::size_t second_end);
  // The document the first `length` bytes open to; none when they do not open.
  std::optional<folvex_cos::document::Document> revision(ByteView bytes, std::size_t length);

  // The stored candidates, taken out (the slot is left empty), and putting a list back. Held
  // under the candidates lock by the caller for the whole search.
  std::unique_lock<std::mutex> lock_candidates() { return std::unique_lock(candidates_lock_); }
  std::optional<TimestampCandidates> &candidates_slot() { return candidates_; }

  // For tests: how many digests were computed and revisions opened (misses).
  std::size_t digests_computed() const;
  std::size_t revisions_opened() const;

private:
  using Print = std::array<std::uint8_t, 32>;
  using DigestKey = std::tuple<std::size_t, std::size_t, std::size_t, int, Print>;
  using RevisionKey = std::pair<std::size_t, Print>;

  // A part whose holder failed while holding the lock is no longer consulted or filled.
  template <typename Map> struct Part {
    std::mutex lock;
    Map map;
    bool abandoned = false;
    std::size_t misses = 0;
  };
  mutable Part<std::map<DigestKey, Bytes>> digests_;
  mutable Part<std::map<RevisionKey, folvex_cos::document::Document>> revisions_;
  std::mutex candidates_lock_;
  std::optional<TimestampCandidates> candidates_;
};

// The bytes of hexadecimal text (white space skipped, an odd last digit padded with 0); none
// when another character appears.
std::optional<Bytes> unhex(std::string_view text);

// The four wordings of the byte-range and contents check.
struct RangeMessages {
  std::string_view no_range, mismatch, not_delimited, not_hex;
};
constexpr RangeMessages signature_range_messages = {
    "The signature has no valid byte range.",
    "The signature's byte range does not match the file.",
    "The signature's byte range does not exclude exactly its contents.",
    "The signature contents are not hexadecimal.",
};

struct CheckedRange {
  std::size_t a = 0, b = 0, c = 0, d = 0;
  Bytes contents;
};

// The recording steps every check reports through.
void fail(SignatureInfo &info, std::string message);
void cannot_check(SignatureInfo &info, const SignError &error);

// The signature dictionary's byte range against the file and its decoded contents; a fail with
// the matching message otherwise.
std::optional<CheckedRange> check_range(const folvex_cos::document::Document &doc,
                                        const folvex_cos::object::Dict &signature, ByteView bytes,
                                        const RangeMessages &messages, SignatureInfo &info);

// Completes the record of a signature whose value verified: chain and trust, changes after
// signing, validity period, fitness and the wording of the verdict.
void finish_validation(const folvex_cos::document::Document &doc, ByteView bytes,
                       const TrustStore &trust, SignatureInfo &info, DigestCache &cache,
                       std::size_t range_end, const x509::Certificate &signer,
                       std::span<const x509::Certificate> certificates,
                       std::optional<der::Time> claimed_time,
                       std::optional<der::Time> unverified_timestamp_time);

// The legacy adbe.x509.rsa_sha1 form: a raw PKCS#1 value over the SHA-1 of the range.
void validate_x509_rsa_sha1(const folvex_cos::document::Document &doc, ByteView bytes,
                            const TrustStore &trust, const folvex_cos::object::Dict &signature,
                            SignatureInfo &info, DigestCache &cache, const CheckedRange &range);

// /SubFilter /ETSI.RFC3161 with /Type /Sig, /DocTimeStamp, null or none.
bool is_doc_timestamp(const folvex_cos::object::Dict &signature);

// One record per signature field, in form order. Never fails: each problem is recorded in the
// entry concerned. `pages_known`: what the caller knows of the page widgets (see sig_fields).
std::vector<SignatureInfo> list_cached(const folvex_cos::document::Document &doc, ByteView bytes,
                                       const TrustStore &trust, DigestCache &cache,
                                       PageWidgets pages_known = PageWidgets::Unknown);

} // namespace folvex_sign::pdf
