// Writes the page marks window test's fixture through the engine's watermark edit: a copy of the
// source file with a grey "DRAFT" watermark on every page. Arguments: the source file and the
// file to write.
#include <cstdio>

#include "fixture_session.h"

int main(int argc, char** argv) try {
  if (!fixture_session::usage_ok(argc, argv)) return 2;
  folvex_engine::Session session;
  const auto opened = fixture_session::open_fixture(session, argv[1]);
  if (!opened) return 1;
  folvex_engine::edits::Watermark watermark;
  watermark.settings.text = "DRAFT";
  for (std::uint64_t page = 0; page < session.find(*opened)->info.pages.size(); ++page)
    watermark.pages.push_back(page);
  if (auto done = session.apply(*opened, watermark); !done) {
    std::fprintf(stderr, "%s\n", done.error().message().c_str());
    return 1;
  }
  return fixture_session::save_fixture(session, *opened, argv[2]) ? 0 : 1;
} catch (...) {
  std::fprintf(stderr, "the fixture could not be written\n");
  return 1;
}
