#pragma once
// Shared helpers for tests: where the real-file corpus is, running outside tools, temporary files.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace folvex_testing {

// ../shared/corpus (from FOLVEX_CORPUS, set by ctest), and ../shared. A clone of the project
// alone has neither: then, inside a test, either skips the test with one line naming the missing
// folder (corpus_skip.cpp, in every test program), and outside one (listing the tests) gives the
// folder's name.
std::filesystem::path corpus_dir();
std::filesystem::path shared_dir();
// Whether the corpus folder is there.
bool corpus_present();
// Every *.pdf below the corpus, sorted; without the corpus, one name in the missing folder, so
// that a suite made of them lists one case, which skips when it reads its file.
std::vector<std::filesystem::path> corpus_pdfs();
// What corpus_dir() and read_file() call when the corpus is missing, and shared_dir() when the
// shared folder is (given the folder and the variable that names it).
void on_corpus_missing(void (*handler)(const std::filesystem::path& folder, const char* variable));

std::vector<std::uint8_t> read_file(const std::filesystem::path& path);
// The processor time every thread of this process has used so far. A test that bounds how long
// some work computes measures this: a busy machine stretches the wall clock of work it keeps
// waiting, not the processor time the work takes.
std::chrono::nanoseconds process_cpu_time();
// A /proc file read whole; empty when it cannot be read, as when its process or thread has just
// ended between a listing and the read (a stream would throw then).
std::string read_proc_file(const std::filesystem::path& path);
// The child processes of this process named `name` (as /proc shows the name), running or ended
// and not yet waited for.
std::vector<int> children_named(std::string_view name);
// The names of this process's threads, as /proc lists them now.
std::vector<std::string> thread_names();
void write_file(const std::filesystem::path& path, std::string_view bytes);
void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// A fresh folder under the system temporary folder, removed when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

struct ToolResult {
  int exit_code = -1;
  std::string output;  // standard output (binary-safe)
};

// Runs an outside tool with arguments (no shell); standard error goes to /dev/null unless
// keep_stderr. A missing tool is reported by require_tool.
ToolResult run_tool(const std::vector<std::string>& argv, bool keep_stderr = false);
// Runs a tool that may start helpers of its own (LibreOffice) in a process group of its own; at
// the time limit the whole group is killed and `timed_out` says so. No process of the group
// outlives the call.
struct GroupResult {
  int exit_code = -1;
  bool timed_out = false;
  std::string output;
};
GroupResult run_tool_group(const std::vector<std::string>& argv, int limit_seconds);
// Converts files with LibreOffice (soffice --headless --convert-to `filter`) into `out_dir`,
// with the profile folder `profile_dir` (one per test), within 180 seconds; the failure text
// says what went wrong, empty on success.
std::string office_convert(const std::vector<std::filesystem::path>& files, std::string_view filter,
                           const std::filesystem::path& out_dir,
                           const std::filesystem::path& profile_dir);
// Fails the test (GTest FAIL) when the tool is not on PATH; answers whether it is.
bool require_tool(std::string_view name);

// A whole PDF file from numbered objects (number, text between "obj" and "endobj") with a
// classic cross-reference table; `trailer` holds the trailer's entries besides /Size.
std::string pdf_with_objects(const std::vector<std::pair<std::uint32_t, std::string>>& objects,
                             std::string_view trailer = "/Root 1 0 R");

// The rows of `pdfimages -list` for the file, each split into its words (the two header lines
// left out): page, num, type, width, height, color, comp, bpc, enc, interp, object, ID, ….
std::vector<std::vector<std::string>> pdfimages_rows(const std::string& pdf);

// Quotes a path or argument for messages.
std::string shell_quote(std::string_view s);

}  // namespace folvex_testing
