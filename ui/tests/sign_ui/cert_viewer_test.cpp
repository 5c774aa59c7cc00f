// The certificate viewer's texts over certificates that openssl makes: a root, an intermediate
// and a signer; one without key usage and one with an empty key-usage bit string; and a
// self-issued certificate signed by another key of the same name.
#include <gtest/gtest.h>

#include <map>

#include "folvex/testing/testing.h"
#include "folvex/ui/sign_ui/cert_viewer.h"

namespace {

namespace viewer_ui = folvex_ui::sign_ui;
namespace x509 = folvex_sign::x509;
namespace viewer_ft = folvex_testing;

// ASSERT_EQ ends this helper but not its caller, so later commands still run after a failed one.
// The gap then shows up as a certificate that does not load and a ready() that is false.
void cv_openssl(const std::vector<std::string> &args) {
  std::vector<std::string> argv = {"openssl"};
  argv.insert(argv.end(), args.begin(), args.end());
  const viewer_ft::ToolResult done = viewer_ft::run_tool(argv);
  ASSERT_EQ(done.exit_code, 0) << viewer_ft::shell_quote(args.front());
}

// Made once for the program: key generation is the slow part.
class ViewerPki {
 public:
  ViewerPki() {
    // Without openssl nothing is made and certs_ stays empty; the tests that need certificates
    // then stop at their ready() check.
    if (!viewer_ft::require_tool("openssl")) return;
    const auto p = [this](std::string_view n) { return (dir_ / n).string(); };
    // Each section is a set of extensions that issue() picks by name. "bare" leaves key usage out,
    // while "empty" writes the extension by its OID as raw DER: a bit string of one content byte,
    // the count of unused bits, and so with no usage bits. The viewer has to tell these two apart.
    viewer_ft::write_file(dir_ / "ca.cnf", "[ca]\nbasicConstraints=critical,CA:TRUE\n"
                                    "keyUsage=critical,keyCertSign,cRLSign\n"
                                    "[leaf]\nbasicConstraints=critical,CA:FALSE\n"
                                    "keyUsage=critical,digitalSignature,nonRepudiation\n"
                                    "[bare]\nbasicConstraints=CA:FALSE\n"
                                    "[empty]\nbasicConstraints=CA:FALSE\n"
                                    "2.5.29.15=critical,DER:03:01:00\n");
    const auto key = [&](std::string_view n) {
      cv_openssl({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out",
                  p(std::string(n) + ".key")});
    };
    // Makes a request with the subject's own key, then has the CA sign it. The CA's .pem and .key
    // must already be in the folder, so issuers are made before what they issue. The serial is set
    // to 10, which the detail rows are later expected to show as "0A".
    const auto issue = [&](std::string_view n, std::string_view subject, std::string_view ca,
                           std::string_view section) {
      const std::string s(n);
      cv_openssl({"req", "-new", "-key", p(s + ".key"), "-subj", std::string(subject), "-out",
                  p(s + ".csr")});
      cv_openssl({"x509", "-req", "-in", p(s + ".csr"), "-CA", p(std::string(ca) + ".pem"),
                  "-CAkey", p(std::string(ca) + ".key"), "-days", "30", "-set_serial", "10",
                  "-extfile", p("ca.cnf"), "-extensions", std::string(section), "-out",
                  p(s + ".pem")});
    };
    // All keys come first, since both the requests and the signing steps read them from the
    // folder.
    for (const char *n : {"root", "mid", "signer", "bare", "empty", "same", "twin"}) key(n);
    cv_openssl({"req", "-x509", "-new", "-key", p("root.key"), "-subj", "/CN=Test Root", "-days",
                "30", "-addext",
                "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign",
                "-out", p("root.pem")});
    // The order follows the chain: "mid" needs root.pem, and "signer" needs mid.pem.
    issue("mid", "/CN=Test Intermediate", "root", "ca");
    issue("signer", "/CN=Ann Signer/O=Folvex Tests", "mid", "leaf");
    issue("bare", "/CN=No Usage", "root", "bare");
    issue("empty", "/CN=Empty Usage", "root", "empty");
    // Two certificates named alike: "twin" signs "same", so "same" is self-issued, not
    // self-signed.
    cv_openssl({"req", "-x509", "-new", "-key", p("twin.key"), "-subj", "/CN=Same Name", "-days",
                "30", "-out", p("twin.pem")});
    issue("same", "/CN=Same Name", "twin", "leaf");
    for (const char *n : {"root", "mid", "signer", "bare", "empty", "same", "twin"}) {
      auto read = x509::load_certificates(viewer_ft::read_file(p(std::string(n) + ".pem")));
      // A file that cannot be read as a certificate is skipped here rather than reported, and
      // ready() turns false because the count falls short.
      if (read && !read->empty()) certs_.emplace(n, read->front());
    }
  }
  // An unknown name throws std::out_of_range. The reference stays good for later tests, as the map
  // is not changed after construction.
  const x509::Certificate &operator[](const std::string &name) const { return certs_.at(name); }
  // Seven is the number of names in the loops above; a new certificate there needs a new count
  // here.
  bool ready() const { return certs_.size() == 7; }
  const std::filesystem::path &dir() const { return dir_.path(); }

 private:
  // Kept as a member so that the files last as long as the certificates: the fingerprint test
  // hands signer.pem to openssl again.
  viewer_ft::TempDir dir_;
  std::map<std::string, x509::Certificate> certs_;
};

// The static is built on the first call, so a run that selects just the hex and usage-name test
// makes no keys.
const ViewerPki &viewer_pki() {
  static const ViewerPki made;
  return made;
}

// Returns the value of the first row with this label. A missing row is recorded as a failure of
// its own, so the empty string returned for it cannot pass as an empty value.
std::string viewer_row_value(const viewer_ui::Rows &rows, std::string_view label) {
  for (const auto &[l, v] : rows)
    if (l == label) return v;
  ADD_FAILURE() << "no row " << label;
  return {};
}

TEST(CertViewerTexts, HexPairsAndKeyUsageNames) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string text;
  };
  // Pairs are in upper case with a space between them and none at the end; a zero byte keeps both
  // digits.
  for (const Case &c : std::vector<Case>{{{0x0A, 0xFF}, "0A FF"}, {{}, ""}, {{0x00}, "00"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(viewer_ui::hex(c.bytes), c.text);
  }
  struct Usage {
    std::uint16_t bits;
    std::string text;
  };
  // Bit 0 is Digital Signature and bit 8 Decipher Only, with names listed from the lowest bit up.
  // 0x60 sets bits 5 and 6, hence Certificate Signing and CRL Signing; 0x1FF sets all nine.
  for (const Usage &u : std::vector<Usage>{
           {0, "None"},
           {0x3, "Digital Signature, Non-Repudiation"},
           {0x60, "Certificate Signing, CRL Signing"},
           {0x100, "Decipher Only"},
           {0x1FF, "Digital Signature, Non-Repudiation, Key Encipherment, Data Encipherment, "
                   "Key Agreement, Certificate Signing, CRL Signing, Encipher Only, Decipher "
                   "Only"}}) {
    SCOPED_TRACE(u.text);
    EXPECT_EQ(viewer_ui::key_usage(u.bits), u.text);
  }
}

TEST(CertViewerTexts, KeyUsageRowsSayAnyNotPresentOrNone) {
  ASSERT_TRUE(viewer_pki().ready());
  struct Case {
    std::string cert, summary, details;
  };
  // An absent extension restricts nothing, so the summary says "Any" while the details say "Not
  // present". A present but empty one permits nothing, and both say "None".
  for (const Case &c : std::vector<Case>{{"bare", "Any", "Not present"},
                                         {"empty", "None", "None"},
                                         {"signer", "Digital Signature, Non-Repudiation",
                                          "Digital Signature, Non-Repudiation"}}) {
    SCOPED_TRACE(c.cert);
    EXPECT_EQ(viewer_row_value(viewer_ui::summary_rows(viewer_pki()[c.cert]), "Intended usage"), c.summary);
    EXPECT_EQ(viewer_row_value(viewer_ui::detail_rows(viewer_pki()[c.cert]), "Key usage"), c.details);
  }
}

TEST(CertViewerTexts, SelfSignedOnlyWhenTheOwnKeyVerifies) {
  ASSERT_TRUE(viewer_pki().ready());
  const x509::Certificate &same = viewer_pki()["same"];
  // Guards the point of the test: if issuer and subject differed, "No" for this certificate would
  // follow from the names alone and say nothing about the key.
  ASSERT_EQ(same.issuer.der, same.subject.der); // self-issued by name
  struct Case {
    std::string cert, shown;
  };
  // "same" and "twin" carry the same name as subject and issuer, but just "twin" was signed with
  // its own key. "signer" and "mid" have issuers of other names.
  for (const Case &c : std::vector<Case>{
           {"same", "No"}, {"twin", "Yes"}, {"root", "Yes"}, {"signer", "No"}, {"mid", "No"}}) {
    SCOPED_TRACE(c.cert);
    EXPECT_EQ(viewer_row_value(viewer_ui::detail_rows(viewer_pki()[c.cert]), "Self-signed"), c.shown);
  }
}

TEST(CertViewerTexts, DetailRowsAgreeWithOpenssl) {
  ASSERT_TRUE(viewer_pki().ready());
  const viewer_ui::Rows rows = viewer_ui::detail_rows(viewer_pki()["signer"]);
  // "sha256 Fingerprint=AB:CD:…" and the same for SHA-1.
  for (const auto &[alg, label] : {std::pair{"-sha256", "SHA-256 digest"},
                                   std::pair{"-sha1", "SHA-1 digest"}}) {
    // The digests are compared with openssl's own output for the same file, so the expected values
    // do not come from the code under test.
    const viewer_ft::ToolResult out = viewer_ft::run_tool({"openssl", "x509", "-noout", "-fingerprint", alg,
                                             "-in", (viewer_pki().dir() / "signer.pem").string()});
    ASSERT_EQ(out.exit_code, 0);
    // Takes what follows the equals sign, drops the line end and turns colons into spaces, so
    // "…=AB:CD" becomes "AB CD", the form the viewer's rows use.
    std::string expected = out.output.substr(out.output.find('=') + 1);
    while (!expected.empty() && expected.back() == '\n') expected.pop_back();
    for (char &ch : expected)
      if (ch == ':') ch = ' ';
    EXPECT_EQ(viewer_row_value(rows, label), expected) << label;
  }
  EXPECT_EQ(viewer_row_value(rows, "Serial number"), "0A");
  EXPECT_EQ(viewer_row_value(rows, "Version"), "3");
  EXPECT_EQ(viewer_row_value(rows, "Basic constraints"), "End entity");
  EXPECT_EQ(viewer_row_value(viewer_ui::detail_rows(viewer_pki()["mid"]), "Basic constraints"), "Certificate authority");
  EXPECT_EQ(viewer_row_value(rows, "Subject"), viewer_pki()["signer"].subject.display());
  EXPECT_EQ(viewer_row_value(rows, "Issuer"), "CN=Test Intermediate");
  EXPECT_EQ(viewer_row_value(viewer_ui::summary_rows(viewer_pki()["signer"]), "Issued by"), "CN=Test Intermediate");
}

TEST(CertViewerTexts, TrustSentencesOfSignerIntermediateAndRoot) {
  ASSERT_TRUE(viewer_pki().ready());
  // Ordered from the signer up to the root; the index given to trust_sentence is a position in
  // this order.
  const std::vector<x509::Certificate> chain = {viewer_pki()["signer"], viewer_pki()["mid"], viewer_pki()["root"]};
  const std::string in_list = "This certificate is in your list of trusted certificates.";
  const std::string through =
      "This certificate is trusted through a certificate above it in the chain.";
  const std::string not_trusted =
      "This certificate is not trusted. Signatures made with it show an unknown identity.";
  struct Case {
    std::string trusted;
    std::array<std::string, 3> sentences; // signer, intermediate, root
  };
  // Trust passes down the chain, not up. With "mid" trusted, the signer is trusted through it,
  // "mid" is in the list itself, and the root above stays untrusted.
  for (const Case &c : std::vector<Case>{{"root", {through, through, in_list}},
                                         {"signer", {in_list, not_trusted, not_trusted}},
                                         {"mid", {through, in_list, not_trusted}},
                                         {"", {not_trusted, not_trusted, not_trusted}}}) {
    SCOPED_TRACE(c.trusted);
    std::vector<x509::Certificate> trusted;
    // An empty name stands for an empty trust list; looking it up would throw.
    if (!c.trusted.empty()) trusted.push_back(viewer_pki()[c.trusted]);
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_EQ(viewer_ui::trust_sentence(chain, i, trusted), c.sentences[i]) << i;
  }
}

} // namespace
