#pragma once
// The Combine tab's job: up to four "folvex-combine" workers read chosen files through the
// bounded reader, convert them to PDF, assess them and walk folders; one of them combines. The
// UI thread hands work in and takes what is finished each frame without waiting, one staging
// call at a time and in the order the calls were made.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "folvex/engine/new_documents.h"
#include "folvex/ui/combine/combine_tab.h"
#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui::combine_ui {

// At most this many workers stage at once.
constexpr std::size_t max_stage_workers = 4;
// A frame takes at most this many inputs of a finished call: what the frame does per row (its
// facts, its card) then stays within a small share of a frame however long the call, and a
// large call lands over many frames, still as one undo step.
constexpr std::size_t max_staged_per_frame = 16;
// The workers' niceness: reading and parsing give the processor up to the window's frames.
constexpr int stage_worker_niceness = 5;

// A notice for the UI thread to show: an English template and its values.
struct StageNotice {
  std::string english;
  std::vector<std::pair<std::string, std::string>> values;
};

// One input of a staging call: a path to read, or bytes already in memory.
struct StageInput {
  std::optional<std::filesystem::path> path;
  Incoming incoming;  // name, note and time; bytes unless read from the path
};

// What a worker made of one input: a file to stage and/or a notice (in input order).
struct StagedInput {
  std::optional<CombineFile> file;
  std::optional<StageNotice> notice;
};

// One staging call, finished, or the next piece of it.
struct StageResult {
  std::vector<StagedInput> inputs;
  std::vector<StageNotice> after;  // shown once the call is applied (with its last piece)
  bool first_files = true;         // no earlier piece of the call brought a file
  bool last = true;                // the call's last piece
  std::size_t remaining = 0;       // the inputs of every queued call not taken before this piece
};

struct CombineRequest {
  std::vector<folvex_engine::CombinePart> parts;
  std::vector<std::uint64_t> keys;
  std::vector<SharedSecret> passwords;
  std::size_t files = 0;  // distinct inputs
};
struct CombineResult {
  std::expected<folvex_cos::bytes::SharedBuffer, std::string> bytes;
  std::size_t files = 0;
};

// One password tried on locked inputs: each input's bytes by its origin, in ascending order.
struct UnlockRequest {
  std::vector<std::pair<std::uint64_t, folvex_cos::bytes::SharedBuffer>> inputs;
  SharedSecret password;
};
// The inputs the password opened (not reported as wrong), with their new assessments.
struct UnlockResult {
  std::vector<std::tuple<std::uint64_t, folvex_cos::bytes::SharedBuffer, Assessed>> accepted;
  SharedSecret password;
  std::size_t tried = 0;
};

struct StageProgress {
  std::size_t done = 0;
  std::size_t total = 0;
  bool staging = false;  // a staging call is not applied yet
  bool applying = false;  // part of a call is applied, the rest is still to be taken
  std::optional<std::size_t> combining;  // the files being combined
  bool unlocking = false;                 // a password is being tried
};

class StageJob {
 public:
  // `wake` asks for a frame (from any thread); `memory_limit` bounds the staged bytes.
  StageJob(std::function<void()> wake, std::uint64_t memory_limit);
  ~StageJob();
  StageJob(const StageJob&) = delete;
  StageJob& operator=(const StageJob&) = delete;

  // One staging call; its results are taken whole.
  void stage(std::vector<StageInput> inputs);
  // A folder walk as one staging call.
  void stage_folder(std::filesystem::path folder, bool subfolders);
  void combine(CombineRequest request);
  // Tries a password on the inputs; the answer is taken with take_unlocked.
  void unlock(UnlockRequest request);

  // Without waiting: the next `most` inputs (at least one piece) of the oldest staging call
  // once all its inputs are done; the call's notices come with its last piece.
  std::optional<StageResult> take_staged(std::size_t most = SIZE_MAX);
  std::optional<CombineResult> take_combined();
  std::optional<UnlockResult> take_unlocked();
  StageProgress progress() const;
  // The bytes the tab holds already (the UI thread keeps it current).
  void set_staged_bytes(std::uint64_t bytes);
  // Drops every staging call and combine not taken yet; work in progress ends into nothing.
  void drop();
  // Waits until nothing is queued or running (tests and benches).
  void wait_idle();
  // How many workers a call may use (1 to max_stage_workers); tests set 1.
  void set_workers(std::size_t workers);
  // Tests: while held, workers take no new work, so the job's running state can be looked at.
  void hold_for_tests(bool held);

 private:
  struct Call;
  struct State;
  void start_workers();
  void run();
  std::shared_ptr<State> state_;
  std::vector<std::thread> threads_;
};

}  // namespace folvex_ui::combine_ui

namespace folvex_ui {
class FolvexApp;
namespace combine_ui {
// The job's answer to an unlock: the opened inputs as one undo step, else "Wrong password".
void apply_unlocked(FolvexApp& app, UnlockResult result);
}  // namespace combine_ui
}  // namespace folvex_ui
