// The document information and the XMP packet say the same after every way of changing the
// title, author, subject or keywords: the Document Properties edits, a script's this.info and the
// Action Wizard's title step. Ghostscript writes the packet; exiftool and pdfinfo read the saved
// file, and a file without a packet (from reportlab) is saved without one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "folvex/engine/actions.h"
#include "folvex/engine/edit.h"
#include "folvex/engine/session.h"
#include "folvex/testing/testing.h"
#include "settled_session.h"

namespace folvex_engine_tests::info_xmp {
namespace {

namespace fs = std::filesystem;
namespace edits = folvex_engine::edits;
using folvex_engine::DocId;
using folvex_engine::Edit;
using folvex_engine::Session;
using folvex_testing::run_tool;

// A one-page file with the old information: from Ghostscript, which also writes it into its XMP
// packet, or with `packet` false from reportlab, which writes no packet.
fs::path written(const folvex_testing::TempDir &dir, bool packet) {
  // Both routes write to the same path, so a directory holds one such file at a time, and both set
  // the same four old values, which the test expects back wherever a route leaves an entry alone.
  const fs::path pdf = dir / "in.pdf";
  if (!packet) {
    // The path goes in as an argument and is read from sys.argv, so it needs no quoting inside the
    // Python source.
    const auto made = run_tool(
        {"/usr/bin/python3", "-c",
         "import sys\nfrom reportlab.pdfgen import canvas\n"
         "c = canvas.Canvas(sys.argv[1])\nc.setTitle('untitled'); c.setAuthor('anonymous')\n"
         "c.setSubject('old subject'); c.setKeywords('old words')\n"
         "c.drawString(72, 700, 'Hello'); c.save()\n",
         pdf.string()});
    // EXPECT and not ASSERT, because the fatal form returns without a value and cannot stand in a
    // function that returns one. After a failed run the caller still gets the path.
    EXPECT_EQ(made.exit_code, 0) << made.output;
    return pdf;
  }
  const fs::path ps = dir / "info.ps";
  // The stream is a temporary: it is flushed and closed at the end of this statement, before
  // Ghostscript opens the file.
  std::ofstream(ps) << "%!PS\n[ /Title (untitled) /Author (anonymous) /Subject (old subject) "
                       "/Keywords (old words) /DOCINFO pdfmark\n"
                       "/Helvetica findfont 20 scalefont setfont 72 700 moveto (Hello) show "
                       "showpage\n";
  const auto made = run_tool({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                              "-sOutputFile=" + pdf.string(), ps.string()});
  EXPECT_EQ(made.exit_code, 0) << made.output;
  return pdf;
}

// A failing tool marks the test as failed but does not stop it; its output is returned either way.
std::string tool_lines(const std::vector<std::string> &argv) {
  const auto ran = run_tool(argv);
  EXPECT_EQ(ran.exit_code, 0) << ran.output;
  return ran.output;
}

// pdfinfo's value of one line ("Title:          x" gives "x").
std::string pdfinfo_value(const std::string &report, std::string_view key) {
  // The colon is part of the match, so a key does not match a longer one that begins with it.
  const std::string start = fmt::format("{}:", key);
  for (std::size_t at = 0; at < report.size();) {
    // A last line without a newline ends at the report's size; `at` then becomes size + 1 and the
    // loop stops.
    const std::size_t end = std::min(report.find('\n', at), report.size());
    const std::string_view line(report.data() + at, end - at);
    if (line.starts_with(start)) {
      std::string_view value = line.substr(start.size());
      while (!value.empty() && value.front() == ' ')
        value.remove_prefix(1);
      return std::string(value);
    }
    at = end + 1;
  }
  // Distinct from an entry that is present but blank, which gives an empty string.
  return "(none)";
}

TEST(DocumentInfoXmp, EveryWayOfChangingTheInformationReachesThePacket) {
  for (const char *tool : {"gs", "qpdf", "pdfinfo", "exiftool"})
    ASSERT_TRUE(folvex_testing::require_tool(tool));
  // The values mix scripts that no single-byte encoding covers, an ampersand that XML must escape
  // and commas inside the keywords. None may hold a single quote, since the script case puts them
  // between single quotes.
  const std::string title = "Ωmega 日本語 Report";
  const std::string author = "Zoë Ñandú";
  const std::string subject = "Σύνοψη & notes";
  const std::string keywords = "alpha, β, 漢字";
  struct Case {
    const char *name;
    bool packet;
    bool all_four; // whether the route changes all four entries or the title alone
  };
  const Case cases[] = {{"Document Properties", true, true},
                        {"a script's this.info", true, true},
                        {"the Action Wizard's title step", true, false},
                        {"Document Properties, no packet", false, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    folvex_testing::TempDir dir;
    Session session;
    const auto source = folvex_testing::read_file(written(dir, c.packet));
    const DocId id = open_settled(session, std::string(source.begin(), source.end()));
    // The name chooses the route by its prefix, so it is more than a label: a renamed case that
    // matches neither prefix falls through to the title step.
    const std::string route = c.name;
    if (route.starts_with("Document Properties")) {
      std::vector<Edit> changes;
      for (const auto &[key, value] :
           {std::pair{"Title", title}, std::pair{"Author", author}, std::pair{"Subject", subject},
            std::pair{"Keywords", keywords}})
        changes.emplace_back(edits::SetDocumentInfo{key, value});
      // The four edits go in as one batch, so a single apply carries them all.
      auto applied =
          session.apply(id, Edit{edits::Batch{"Document Properties", std::move(changes)}});
      ASSERT_TRUE(applied) << applied.error().message();
    } else if (route.starts_with("a script")) {
      const auto ran = session.run_javascript(
          id,
          fmt::format("this.info.Title = '{}'; this.info.Author = '{}'; this.info.Subject = "
                      "'{}'; this.info.Keywords = '{}';",
                      title, author, subject, keywords),
          std::nullopt);
      ASSERT_TRUE(ran) << ran.error().message();
      // The call can succeed while the script itself reports an error, so both are checked.
      EXPECT_FALSE(ran->error) << *ran->error;
    } else {
      const auto step = folvex_engine::actions::Step::from_id("set_title", title);
      ASSERT_TRUE(step);
      std::vector<std::string> log;
      const auto done = folvex_engine::actions::apply_step(session, id, *step, log);
      ASSERT_TRUE(done) << done.error().message();
    }
    const auto bytes = session.save_bytes(id);
    ASSERT_TRUE(bytes) << bytes.error().message();
    const fs::path out = dir / "out.pdf";
    folvex_testing::write_file(out, std::vector<std::uint8_t>((*bytes)->begin(), (*bytes)->end()));

    const std::string info = tool_lines({"pdfinfo", "-isodates", out.string()});
    // -S prints "Tag: value" lines, which pdfinfo_value can read as well. The -d format gives
    // dates in the ISO shape that -isodates asks of pdfinfo, so the two can be compared as text.
    const std::string xmp =
        tool_lines({"exiftool", "-S", "-XMP-dc:all", "-XMP-pdf:Keywords", "-XMP-xmp:ModifyDate",
                    "-XMP-xmp:MetadataDate", "-d", "%Y-%m-%dT%H:%M:%S%z", out.string()});
    // The title step must leave the other three entries at their old values, in the information
    // and in the packet alike.
    const std::string want_author = c.all_four ? author : "anonymous";
    const std::string want_subject = c.all_four ? subject : "old subject";
    const std::string want_keywords = c.all_four ? keywords : "old words";
    EXPECT_EQ(pdfinfo_value(info, "Title"), title);
    EXPECT_EQ(pdfinfo_value(info, "Author"), want_author);
    EXPECT_EQ(pdfinfo_value(info, "Subject"), want_subject);
    EXPECT_EQ(pdfinfo_value(info, "Keywords"), want_keywords);
    if (!c.packet) {
      EXPECT_EQ(xmp, "") << "a file without a packet gets none";
      // Searching the whole file's JSON also catches a metadata stream that holds none of the tags
      // asked for above.
      EXPECT_EQ(tool_lines({"qpdf", "--json=2", out.string()}).find("/Metadata"),
                std::string::npos);
      continue;
    }
    // Dublin Core has its own names for two entries: the author is read from Creator and the
    // subject from Description.
    EXPECT_EQ(pdfinfo_value(xmp, "Title"), title) << xmp;
    EXPECT_EQ(pdfinfo_value(xmp, "Creator"), want_author) << xmp;
    EXPECT_EQ(pdfinfo_value(xmp, "Description"), want_subject) << xmp;
    EXPECT_EQ(pdfinfo_value(xmp, "Keywords"), want_keywords) << xmp;
    EXPECT_EQ(pdfinfo_value(xmp, "Format"), "application/pdf") << "the rest of the packet stays";
    // The save's date in both records ("2027-01-02T03:04:05Z", "2027-01-02T03:04:05+0000").
    std::string mod = pdfinfo_value(info, "ModDate");
    // Without this check, a date absent from both reports would read "(none)" twice and compare as
    // equal.
    ASSERT_NE(mod, "(none)") << info;
    for (const char *key : {"ModifyDate", "MetadataDate"}) {
      std::string date = pdfinfo_value(xmp, key);
      // The tools write a zero offset differently, so both are brought to "Z": "03:04:05+0000"
      // loses five characters and becomes "03:04:05Z".
      if (date.ends_with("+0000"))
        date = date.substr(0, date.size() - 5) + "Z";
      // "03:04:05+00" loses three characters and becomes "03:04:05Z". `mod` outlives the inner
      // loop, so on the second key it already ends in "Z" and stays as it is.
      if (mod.ends_with("+00"))
        mod = mod.substr(0, mod.size() - 3) + "Z";
      EXPECT_EQ(date, mod) << key << "\n" << xmp << info;
    }
  }
}

} // namespace
} // namespace folvex_engine_tests::info_xmp
